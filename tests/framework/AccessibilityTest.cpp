// Caption labels name their fields, in forms laid out by coordinates and by layouts, and describe the
// figures they are buddies of.
#include "Accessibility.h"
#include "ClientContext.h"
#include "TFrameBase.h"

#include <QAccessible>
#include <QComboBox>
#include <QFormLayout>
#include <QLabel>
#include <QLineEdit>

#include <gtest/gtest.h>

using namespace Qt::StringLiterals;

namespace {

// The widget is parented so the form deletes it. An explicit geometry is needed because coordinate
// forms are paired purely by position.
template <class T> T *place(QWidget *parent, int x, int y, int w, int h)
{
    auto *widget = new T(parent);
    widget->setGeometry(x, y, w, h);
    return widget;
}

// Captions all get the same 60 by 16 box, so pairing depends only on where each one is placed.
QLabel *caption(QWidget *parent, const QString &text, int x, int y)
{
    auto *label = place<QLabel>(parent, x, y, 60, 16);
    label->setText(text);
    return label;
}

} // namespace

// Punctuation after a caption and the ampersand of a mnemonic are dropped from the name. On a
// shared line the nearer box wins. The far box gets its caption only through the buddy the form
// already set.
TEST(Accessibility, CoordinateFormsPairNearestFieldRightThenBelow)
{
    QWidget form;
    form.resize(400, 200);
    QLabel *code = caption(&form, u"股票代码："_s, 10, 10);
    auto *codeBox = place<QLineEdit>(&form, 75, 8, 100, 20);
    QLabel *price = caption(&form, u"&价格:"_s, 10, 40);
    auto *priceBox = place<QLineEdit>(&form, 80, 38, 100, 20);
    auto *farBox = place<QLineEdit>(&form, 300, 38, 80, 20); // same line, but price's box is nearer
    QLabel *account = caption(&form, u"账户"_s, 10, 70);
    auto *accountBox = place<QComboBox>(&form, 12, 88, 120, 20); // below its caption
    // A label with no field near it gets no buddy, so figures stay plain labels.
    QLabel *value = caption(&form, u"12345.00"_s, 10, 150);      // a value display, no field near
    QLabel *given = caption(&form, u"数量"_s, 200, 10);
    given->setBuddy(farBox);

    Accessibility::labelFields(&form);

    EXPECT_EQ(code->buddy(), codeBox);
    EXPECT_EQ(codeBox->accessibleName(), u"股票代码"_s);
    EXPECT_EQ(price->buddy(), priceBox);
    EXPECT_EQ(priceBox->accessibleName(), u"价格"_s);
    EXPECT_EQ(account->buddy(), accountBox);
    EXPECT_EQ(accountBox->accessibleName(), u"账户"_s);
    EXPECT_EQ(value->buddy(), nullptr);
    EXPECT_EQ(given->buddy(), farBox) << "a buddy from the form is kept";
    EXPECT_EQ(farBox->accessibleName(), u"数量"_s);
    // Fields get strong focus, while captions take none, so tabbing skips the labels.
    EXPECT_EQ(codeBox->focusPolicy(), Qt::StrongFocus);
    EXPECT_EQ(code->focusPolicy(), Qt::NoFocus);
}

// The rows of a QFormLayout decide the pairing even before the form has any geometry. A field that
// already has an accessible name keeps it.
TEST(Accessibility, FormLayoutRowsAndExistingNamesKept)
{
    QWidget form;
    auto *layout = new QFormLayout(&form);
    auto *name = new QLineEdit(&form);
    auto *named = new QLineEdit(&form);
    named->setAccessibleName(u"密码输入"_s);
    auto *nameLabel = new QLabel(u"用户名："_s, &form);
    auto *passwordLabel = new QLabel(u"密码："_s, &form);
    layout->addRow(nameLabel, name);
    layout->addRow(passwordLabel, named);

    Accessibility::labelFields(&form); // not shown: the layout alone decides

    EXPECT_EQ(nameLabel->buddy(), name);
    EXPECT_EQ(name->accessibleName(), u"用户名"_s);
    EXPECT_EQ(passwordLabel->buddy(), named);
    EXPECT_EQ(named->accessibleName(), u"密码输入"_s);
}

// A caption whose buddy is a figure becomes that figure's description. The figure's name keeps
// following its text after later changes.
TEST(Accessibility, ACaptionDescribesTheFigureItIsBuddyOf)
{
    QWidget form;
    form.resize(400, 200);
    QLabel *cashCaption = caption(&form, u"账户余额："_s, 10, 10);
    QLabel *cash = caption(&form, u"100000.00"_s, 75, 10);
    cashCaption->setBuddy(cash);
    auto *below = place<QLineEdit>(&form, 75, 28, 100, 20); // just below the figure, with no caption of its own

    Accessibility::labelFields(&form);

    QAccessibleInterface *reader = QAccessible::queryAccessibleInterface(cash);
    ASSERT_TRUE(reader);
    EXPECT_EQ(reader->text(QAccessible::Name), u"100000.00"_s);
    EXPECT_EQ(reader->text(QAccessible::Description), u"账户余额"_s);
    cash->setText(u"99012.50"_s);
    EXPECT_EQ(reader->text(QAccessible::Name), u"99012.50"_s);
    EXPECT_EQ(cash->buddy(), nullptr) << "a figure captions no field";
    // The field just below the figure gets no name from it.
    EXPECT_EQ(below->accessibleName(), QString());
}

// The caption is added after the pane is built, so the pairing must happen when the panel is first
// shown.
TEST(Accessibility, PanesLabelTheirFieldsOnFirstShow)
{
    ClientContext client(ClientContext::closedAddress());
    QWidget panel;
    QLabel status;
    TFrameBase pane(&panel, nullptr, &status, client.context);
    pane.resize(300, 100);
    QLabel *label = caption(&pane, u"买入数量："_s, 10, 10);
    auto *box = place<QLineEdit>(&pane, 80, 8, 100, 20);
    panel.show();
    EXPECT_EQ(label->buddy(), box);
    EXPECT_EQ(box->accessibleName(), u"买入数量"_s);
}
