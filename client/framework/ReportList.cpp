/*
 * Turns a QTreeWidget into a flat report with fixed captions and widths and whole-row selection.
 * It can also sort when a header is clicked, colour rows by a profit column, and open a quotes
 * page when a stock code is clicked. Each column carries a tag: its kind bits choose number,
 * date-time or text comparison, and its DirectionBit flips on every click of that header, so the
 * tag also holds the current direction. Sorting takes every row out, stable-sorts the rows and
 * puts them back, then restores the selection and the current item. Links work through an event
 * filter on the viewport that measures the pointer against the summed widths of the first columns.
 */
#include "ReportList.h"

#include "UrlOpener.h"

#include <QDateTime>
#include <QHeaderView>
#include <QLocale>
#include <QMouseEvent>
#include <QScrollBar>
#include <QStyledItemDelegate>
#include <QTreeWidget>

#include <algorithm>

using namespace Qt::StringLiterals;

namespace {

// Draws every cell of a row in the colour of the row's profit figure.
class RowColourDelegate : public QStyledItemDelegate
{
public:
    RowColourDelegate(QObject *parent, int column) : QStyledItemDelegate(parent), m_column(column) {}

protected:
    void initStyleOption(QStyleOptionViewItem *option, const QModelIndex &index) const override
    {
        // The colour is read from the sibling cell each time a cell is styled, so a changed profit
        // figure recolours its row on the next paint.
        QStyledItemDelegate::initStyleOption(option, index);
        const QColor colour = ReportList::figureColour(index.siblingAtColumn(m_column).data().toString());
        option->palette.setColor(QPalette::Text, colour);
    }

private:
    int m_column;
};

int sign(double value)
{
    // NaN compares false both ways and so counts as 0.
    return value > 0 ? 1 : (value < 0 ? -1 : 0);
}

// Letters A-Z equal a-z; every other character by its code.
int compareText(const QString &a, const QString &b)
{
    // Only ASCII capitals are folded; other letters compare by UTF-16 code unit. Example: "abc"
    // against "ABD" first differs at index 2, where c < d, giving -1; "ab" against "ABC" is equal
    // for two characters, so the shorter comes first.
    const qsizetype length = std::min(a.size(), b.size());
    for (qsizetype i = 0; i < length; ++i) {
        char16_t x = a.at(i).unicode();
        char16_t y = b.at(i).unicode();
        if (x >= u'A' && x <= u'Z') {
            x = x - u'A' + u'a';
        }
        if (y >= u'A' && y <= u'Z') {
            y = y - u'A' + u'a';
        }
        if (x != y) {
            return x < y ? -1 : 1;
        }
    }
    return a.size() == b.size() ? 0 : (a.size() < b.size() ? -1 : 1);
}

} // namespace

ReportList::ReportList(QTreeWidget *view, const QList<ReportColumn> &columns) : QObject(view), m_view(view)
{
    view->setRootIsDecorated(false);
    view->setItemsExpandable(false);
    view->setUniformRowHeights(true);
    view->setSortingEnabled(false);
    view->setSelectionBehavior(QAbstractItemView::SelectRows);
    view->setColumnCount(int(columns.size()));
    QStringList captions;
    for (const ReportColumn &column : columns) {
        captions.append(column.caption);
        m_tags.append(column.tag);
    }
    view->setHeaderLabels(captions);
    QHeaderView *header = view->header();
    header->setSectionsMovable(false); // the link areas are measured in column order
    header->setStretchLastSection(false);
    for (int i = 0; i < columns.size(); ++i) {
        view->setColumnWidth(i, columns.at(i).width);
    }
    // Always connected; clickColumn ignores clicks until setSortable(true).
    connect(header, &QHeaderView::sectionClicked, this, &ReportList::clickColumn);
}

void ReportList::setSortable(bool on)
{
    m_sortable = on;
    m_view->header()->setSectionsClickable(on);
}

void ReportList::setColourColumn(int column)
{
    m_colourColumn = column;
    QAbstractItemDelegate *previous = m_view->itemDelegate();
    m_view->setItemDelegate(column >= 0 ? new RowColourDelegate(this, column) : new QStyledItemDelegate(this));
    // Only a delegate this object created is deleted, and only later, once the view has switched
    // to the new one; a delegate owned by someone else is left alone.
    if (previous && previous->parent() == this) {
        previous->deleteLater();
    }
}

void ReportList::setCodeLink(LinkLayout layout, const QString &quotesPageBase)
{
    m_linkLayout = layout;
    m_quotesPageBase = quotesPageBase;
    // Mouse tracking delivers moves without a pressed button, which the hand cursor needs.
    // Removing the filter first means it is installed exactly when a link layout is set.
    m_view->viewport()->setMouseTracking(layout != LinkLayout::None);
    m_view->viewport()->removeEventFilter(this);
    if (layout != LinkLayout::None) {
        m_view->viewport()->installEventFilter(this);
    }
}

quint32 ReportList::tag(int column) const
{
    // A column out of range gives tag 0.
    return column >= 0 && column < m_tags.size() ? m_tags.at(column) : 0;
}

void ReportList::clickColumn(int column)
{
    if (!m_sortable || column < 0 || column >= m_tags.size()) {
        return;
    }
    m_sortColumn = column;
    // Flips the stored direction. A column whose tag lacks the bit sorts ascending on its first
    // click and descending on the next.
    m_tags[column] ^= DirectionBit;
    m_view->header()->setSortIndicatorShown(true);
    m_view->header()->setSortIndicator(column,
                                       (m_tags.at(column) & DirectionBit) ? Qt::AscendingOrder : Qt::DescendingOrder);
    sortRows();
}

void ReportList::sortRows()
{
    const int column = m_sortColumn;
    const quint32 columnTag = tag(column);
    QTreeWidgetItem *current = m_view->currentItem();
    // Saved before the rows leave the view and applied again once they are back.
    const QList<QTreeWidgetItem *> selected = m_view->selectedItems();

    QList<QTreeWidgetItem *> rows;
    while (m_view->topLevelItemCount() > 0) {
        // Taking index 0 until no row is left hands ownership of every item to rows while they are
        // out of the view; addTopLevelItems gives it back.
        rows.append(m_view->takeTopLevelItem(0));
    }
    // The comparison treats unreadable numbers as equal to everything, so it is no strict weak order:
    // only a stable merge sort keeps such rows sensible (and in place relative to each other).
    std::stable_sort(rows.begin(), rows.end(), [column, columnTag](QTreeWidgetItem *a, QTreeWidgetItem *b) {
        return compare(a->text(column), b->text(column), columnTag) < 0;
    });
    m_view->addTopLevelItems(rows);

    for (QTreeWidgetItem *item : selected) {
        item->setSelected(true);
    }
    if (current) {
        // NoUpdate keeps restoring the current item from replacing the selection that was just
        // rebuilt.
        m_view->setCurrentItem(current, 0, QItemSelectionModel::NoUpdate);
    }
}

int ReportList::compare(const QString &a, const QString &b, quint32 tag)
{
    // Descending order swaps the operands, so each kind's comparison is written once. Example:
    // ascending "2" against "10" gives sign(2 - 10) = -1; descending compares 10 with 2, giving 1,
    // so "10" goes first.
    const bool ascending = tag & DirectionBit;
    const QString &first = ascending ? a : b;
    const QString &second = ascending ? b : a;
    switch (tag & KindMask) {
    case NumberKind: {
        bool firstOk = false;
        bool secondOk = false;
        const double x = first.trimmed().toDouble(&firstOk);
        const double y = second.trimmed().toDouble(&secondOk);
        // An unreadable side makes the pair equal, which is why sortRows needs a stable sort.
        return firstOk && secondOk ? sign(x - y) : 0;
    }
    case DateTimeKind: {
        const QDateTime x = parseDateTime(first);
        const QDateTime y = parseDateTime(second);
        if (!x.isValid() || !y.isValid()) {
            return 0;
        }
        return x < y ? -1 : (y < x ? 1 : 0);
    }
    default:
        return compareText(first, second);
    }
}

QDateTime ReportList::parseDateTime(const QString &text)
{
    const QString trimmed = text.trimmed();
    if (trimmed.isEmpty()) {
        return {};
    }
    // Tries the system locale's short and long formats, then two fixed numeric ones; the first
    // that parses wins. Empty text or no match gives an invalid date-time, which compare treats as
    // equal to anything.
    const QLocale locale = QLocale::system();
    const QStringList formats{
        locale.dateTimeFormat(QLocale::ShortFormat),
        locale.dateTimeFormat(QLocale::LongFormat),
        u"yyyy/M/d H:mm:ss"_s,
        u"yyyy-MM-dd HH:mm:ss"_s,
    };
    for (const QString &format : formats) {
        const QDateTime value = locale.toDateTime(trimmed, format);
        if (value.isValid()) {
            return value;
        }
    }
    return {};
}

QColor ReportList::figureColour(const QString &text)
{
    bool ok = false;
    const double value = text.trimmed().toDouble(&ok);
    // Positive is red, negative green, and zero or unreadable text black. Example: " 1.5" trims to
    // 1.5 and is red.
    if (ok && value > 0) {
        return QColor(255, 0, 0);
    }
    if (ok && value < 0) {
        return QColor(21, 111, 3);
    }
    return QColor(0, 0, 0);
}

bool ReportList::inLinkArea(LinkLayout layout, const QList<int> &widths, int x)
{
    // A missing width counts as 0; x is in content coordinates and both ends of each range count.
    // Example with CodeThird and widths 60, 80, 50, 70: the link spans x from 140 to 260.
    const auto width = [&widths](int column) { return column < widths.size() ? widths.at(column) : 0; };
    switch (layout) {
    case LinkLayout::CodeFirst:
        return x <= width(0) + width(1);
    case LinkLayout::CodeThird: {
        const int start = width(0) + width(1);
        return start <= x && x <= start + width(2) + width(3);
    }
    case LinkLayout::CodeSecond:
        return width(0) <= x && x <= width(0) + width(1) + width(2);
    case LinkLayout::None:
        break;
    }
    return false;
}

QColor ReportList::rowColour(const QTreeWidgetItem *item) const
{
    if (!item || m_colourColumn < 0) {
        return QColor(0, 0, 0);
    }
    return figureColour(item->text(m_colourColumn));
}

QString ReportList::linkCode(const QTreeWidgetItem *item) const
{
    if (!item) {
        return {};
    }
    // The code is the text of the first column in the layout's link area.
    switch (m_linkLayout) {
    case LinkLayout::CodeFirst:
        return item->text(0).trimmed();
    case LinkLayout::CodeThird:
        return item->text(2).trimmed();
    case LinkLayout::CodeSecond:
        return item->text(1).trimmed();
    case LinkLayout::None:
        break;
    }
    return {};
}

QTreeWidgetItem *ReportList::linkItemAt(const QPoint &viewportPos) const
{
    QTreeWidgetItem *item = m_view->itemAt(viewportPos);
    if (!item) {
        return nullptr;
    }
    QList<int> widths;
    // Only the first four columns are measured, which is all inLinkArea reads.
    for (int i = 0; i < std::min(4, m_view->columnCount()); ++i) {
        widths.append(m_view->columnWidth(i));
    }
    // Adding the header offset undoes horizontal scrolling. Example: offset 30 and pointer at 20
    // give x = 50.
    const int x = viewportPos.x() + m_view->header()->offset();
    return inLinkArea(m_linkLayout, widths, x) ? item : nullptr;
}

bool ReportList::eventFilter(QObject *watched, QEvent *event)
{
    if (watched == m_view->viewport()) {
        if (event->type() == QEvent::MouseMove) {
            const auto *mouse = static_cast<QMouseEvent *>(event);
            if (linkItemAt(mouse->position().toPoint())) {
                m_view->viewport()->setCursor(Qt::PointingHandCursor);
            } else {
                m_view->viewport()->unsetCursor();
            }
        } else if (event->type() == QEvent::MouseButtonPress) {
            const auto *mouse = static_cast<QMouseEvent *>(event);
            if (mouse->button() == Qt::LeftButton) {
                if (QTreeWidgetItem *item = linkItemAt(mouse->position().toPoint())) {
                    const QString code = linkCode(item);
                    if (!code.isEmpty()) {
                        // The code is appended to the page base as it stands. The event is not
                        // consumed, so the view still selects the clicked row.
                        UrlOpener::open(m_quotesPageBase + code, true);
                    }
                }
            }
        } else if (event->type() == QEvent::Leave) {
            // Resets the cursor so the hand does not stay after the pointer leaves over a link.
            m_view->viewport()->unsetCursor();
        }
    }
    return QObject::eventFilter(watched, event);
}

void ReportList::replaceRows(QTreeWidget *list, const QList<QStringList> &rows)
{
    // clear deletes the old items. Each string list becomes one row, and the rows are added in the
    // given order with no sort.
    list->clear();
    QList<QTreeWidgetItem *> items;
    items.reserve(rows.size());
    for (const QStringList &cells : rows) {
        items.append(new QTreeWidgetItem(cells));
    }
    list->addTopLevelItems(items);
}
