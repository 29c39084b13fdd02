#include "Accessibility.h"

#include <QAbstractItemView>
#include <QAbstractSpinBox>
#include <QBoxLayout>
#include <QComboBox>
#include <QFormLayout>
#include <QGridLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QTextDocumentFragment>
#include <QTextEdit>

#include <algorithm>
#include <limits>

namespace {

// How far a field may sit from its caption, in pixels.
constexpr int MaxGapRight = 160;
constexpr int MaxGapBelow = 14;
constexpr int MaxIndentBelow = 24;

bool isFieldKind(const QWidget *widget)
{
    return qobject_cast<const QLineEdit *>(widget) || qobject_cast<const QComboBox *>(widget) ||
           qobject_cast<const QAbstractSpinBox *>(widget) || qobject_cast<const QTextEdit *>(widget) ||
           qobject_cast<const QPlainTextEdit *>(widget) || qobject_cast<const QAbstractItemView *>(widget);
}

// A widget inside another field (a combo box's line edit, a spin box's editor) is part of that field.
bool insideField(const QWidget *widget, const QWidget *root)
{
    for (const QWidget *up = widget->parentWidget(); up && up != root; up = up->parentWidget()) {
        if (isFieldKind(up)) {
            return true;
        }
    }
    return false;
}

QString captionText(const QLabel *label)
{
    QString text = label->text();
    if (Qt::mightBeRichText(text)) {
        text = QTextDocumentFragment::fromHtml(text).toPlainText();
    }
    // Drop mnemonic markers, keep a literal "&&" as "&".
    text.replace(QLatin1String("&&"), QString(QChar(0xFFFF)));
    text.remove(u'&');
    text.replace(QChar(0xFFFF), u'&');
    text = text.trimmed();
    while (text.endsWith(u':') || text.endsWith(u'\uFF1A')) {
        text.chop(1);
        text = text.trimmed();
    }
    return text;
}

// The item of `layout` (searched through nested layouts) holding `widget`, with the layout that holds it.
QLayout *layoutHolding(QLayout *layout, const QWidget *widget, int *index)
{
    if (!layout) {
        return nullptr;
    }
    for (int i = 0; i < layout->count(); ++i) {
        QLayoutItem *item = layout->itemAt(i);
        if (item->widget() == widget) {
            *index = i;
            return layout;
        }
        if (QLayout *inner = layoutHolding(item->layout(), widget, index)) {
            return inner;
        }
    }
    return nullptr;
}

// The field a layout puts beside the label: the field column of a form row, the next grid cell or the
// next item of a row.
QWidget *layoutPartner(const QLabel *label)
{
    QWidget *parent = label->parentWidget();
    if (!parent) {
        return nullptr;
    }
    int index = -1;
    QLayout *layout = layoutHolding(parent->layout(), label, &index);
    if (!layout) {
        return nullptr;
    }
    if (auto *form = qobject_cast<QFormLayout *>(layout)) {
        int row = -1;
        QFormLayout::ItemRole role = QFormLayout::LabelRole;
        form->getItemPosition(index, &row, &role);
        if (role == QFormLayout::LabelRole) {
            if (QLayoutItem *field = form->itemAt(row, QFormLayout::FieldRole)) {
                return field->widget();
            }
        }
        return nullptr;
    }
    if (auto *grid = qobject_cast<QGridLayout *>(layout)) {
        int row = 0, column = 0, rowSpan = 0, columnSpan = 0;
        grid->getItemPosition(index, &row, &column, &rowSpan, &columnSpan);
        QLayoutItem *next = grid->itemAtPosition(row, column + columnSpan);
        return next ? next->widget() : nullptr;
    }
    if (auto *box = qobject_cast<QBoxLayout *>(layout)) {
        const bool row = box->direction() == QBoxLayout::LeftToRight || box->direction() == QBoxLayout::RightToLeft;
        if (row && index + 1 < box->count()) {
            return box->itemAt(index + 1)->widget();
        }
    }
    return nullptr;
}

struct Pairing
{
    QLabel *label;
    QWidget *field;
    int distance;
};

QRect rectIn(const QWidget *widget, const QWidget *root)
{
    return QRect(widget->mapTo(root, QPoint(0, 0)), widget->size());
}

} // namespace

namespace Accessibility {

void labelFields(QWidget *root)
{
    if (!root) {
        return;
    }
    QList<QWidget *> fields;
    for (QWidget *widget : root->findChildren<QWidget *>()) {
        if (isFieldKind(widget) && !insideField(widget, root)) {
            fields.append(widget);
        }
    }
    QList<QLabel *> labels;
    QList<const QWidget *> taken;
    for (QLabel *label : root->findChildren<QLabel *>()) {
        if (QWidget *buddy = label->buddy()) {
            taken.append(buddy);
            if (auto *value = qobject_cast<QLabel *>(buddy)) {
                if (value->accessibleDescription().isEmpty()) {
                    describeValue(value, captionText(label));
                }
            } else if (buddy->accessibleName().isEmpty()) {
                buddy->setAccessibleName(captionText(label));
            }
        } else if (!insideField(label, root) && !captionText(label).isEmpty()) {
            labels.append(label);
        }
    }

    // A label that a caption describes shows a figure: it captions nothing.
    labels.removeIf([&taken](const QLabel *label) { return taken.contains(label); });

    QList<Pairing> pairings;
    for (QLabel *label : labels) {
        QWidget *partner = layoutPartner(label);
        if (partner && fields.contains(partner)) {
            pairings.append({label, partner, -1});
            continue;
        }
        const QRect caption = rectIn(label, root);
        if (caption.isEmpty()) {
            continue;
        }
        for (QWidget *field : fields) {
            if (field->parentWidget() != label->parentWidget()) {
                continue;
            }
            const QRect box = rectIn(field, root);
            if (box.isEmpty()) {
                continue;
            }
            const bool sameLine = box.top() <= caption.bottom() && box.bottom() >= caption.top();
            const int gapRight = box.left() - caption.right();
            if (sameLine && box.left() > caption.center().x() && gapRight <= MaxGapRight) {
                pairings.append({label, field, std::max(gapRight, 0)});
                continue;
            }
            const int gapBelow = box.top() - caption.bottom();
            if (gapBelow >= -2 && gapBelow <= MaxGapBelow && std::abs(box.left() - caption.left()) <= MaxIndentBelow) {
                // A field below is a weaker match than one on the same line.
                pairings.append({label, field, MaxGapRight + std::max(gapBelow, 0)});
            }
        }
    }
    std::stable_sort(pairings.begin(), pairings.end(),
                     [](const Pairing &a, const Pairing &b) { return a.distance < b.distance; });

    QList<const QLabel *> done;
    for (const Pairing &pairing : pairings) {
        if (done.contains(pairing.label) || taken.contains(pairing.field)) {
            continue;
        }
        pairing.label->setBuddy(pairing.field);
        if (pairing.field->accessibleName().isEmpty()) {
            pairing.field->setAccessibleName(captionText(pairing.label));
        }
        done.append(pairing.label);
        taken.append(pairing.field);
    }
}

void describeValue(QLabel *value, const QString &caption)
{
    if (!value) {
        return;
    }
    // With no accessible name of its own a label is read by its text, and QLabel reports each new text
    // to the accessibility layer as a name change.
    value->setAccessibleName(QString());
    value->setAccessibleDescription(caption);
}

} // namespace Accessibility
