// Report lists: comparison by column kind, clicked-column sorting, row colours and code links.
#include "ReportList.h"
#include "UrlOpener.h"

#include <QApplication>
#include <QHeaderView>
#include <QMouseEvent>
#include <QTreeWidget>

#include <gtest/gtest.h>

using namespace Qt::StringLiterals;

namespace {

// Giving the view as parent appends a top-level row that the view owns.
QTreeWidgetItem *row(QTreeWidget &view, const QStringList &cells)
{
    return new QTreeWidgetItem(&view, cells);
}

// Reads one column from top to bottom in display order, so it shows the result of the last sort.
QStringList column(const QTreeWidget &view, int index)
{
    QStringList values;
    for (int i = 0; i < view.topLevelItemCount(); ++i) {
        values.append(view.topLevelItem(i)->text(index));
    }
    return values;
}

void sendMouse(QWidget *target, QEvent::Type type, const QPoint &pos, Qt::MouseButton button)
{
    // A press reports its own button as held; moves and releases report no buttons held.
    const Qt::MouseButtons buttons = type == QEvent::MouseButtonPress ? Qt::MouseButtons(button) : Qt::NoButton;
    QMouseEvent event(type, QPointF(pos), target->mapToGlobal(QPointF(pos)), button, buttons, Qt::NoModifier);
    QApplication::sendEvent(target, &event);
}

// ORing in zero records that the first click leaves the direction bit clear.
const quint32 Descending = 0;

} // namespace

TEST(ReportListCompare, ByKindAndDirection)
{
    struct Case
    {
        QString a;
        QString b;
        quint32 tag;
        int expected;
    };
    // Number compares by value, so 9.5 < 10 gives -1, where text order would put "9.5" after "10".
    // Clearing DirectionBit flips the sign. Cells that cannot be read ("-- ", empty, 昨天) are
    // expected to tie with anything. Both date forms are read as times, so 9:05 comes before
    // 10:00. Text ignores case ("abc" equals "ABC"), and a prefix sorts first. Tag 0x41 has no
    // known kind and falls back to text, whose expected sign comes from code-unit order.
    const QList<Case> cases{
        {u"9.5"_s, u"10"_s, ReportList::Number, -1},
        {u"9.5"_s, u"10"_s, ReportList::Number & ~ReportList::DirectionBit, 1},
        {u"-1"_s, u"-1.0"_s, ReportList::Number, 0},
        {u"-- "_s, u"10"_s, ReportList::Number, 0},
        {u"10"_s, u""_s, ReportList::Number, 0},
        {u"2026-12-09 10:00:00"_s, u"2026-12-09 09:59:59"_s, ReportList::DateTime, 1},
        {u"2026/12/9 9:05:00"_s, u"2026-12-09 10:00:00"_s, ReportList::DateTime, -1},
        {u"2026/12/9 9:05:00"_s, u"2026-12-09 10:00:00"_s, ReportList::DateTime & ~ReportList::DirectionBit, 1},
        {u"昨天"_s, u"2026-12-09 10:00:00"_s, ReportList::DateTime, 0},
        {u"abc"_s, u"ABC"_s, ReportList::Text, 0},
        {u"Abc"_s, u"abd"_s, ReportList::Text, -1},
        {u"Abc"_s, u"abd"_s, ReportList::Text & ~ReportList::DirectionBit, 1},
        {u"ab"_s, u"abc"_s, ReportList::Text, -1},
        {u"平安银行"_s, u"万科"_s, 0x41, u'平' < u'万' ? -1 : 1}, // an unknown kind is text
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(QString(c.a + u" | "_s + c.b + u" tag "_s + QString::number(c.tag)).toStdString());
        const int result = ReportList::compare(c.a, c.b, c.tag);
        // (r > 0) - (r < 0) reduces any magnitude to -1, 0 or 1, so only the sign is compared.
        EXPECT_EQ((result > 0) - (result < 0), c.expected);
    }
}

TEST(ReportListSort, ClickTogglesEachColumnsOwnDirection)
{
    QTreeWidget view;
    ReportList list(&view, {{u"代码"_s, 60, ReportList::Text},
                            {u"成交价"_s, 60, ReportList::Number},
                            {u"交易时间"_s, 120, ReportList::DateTime}});
    // Clicks are ignored without this call, as NotSortableIgnoresClicks shows.
    list.setSortable(true);
    row(view, {u"600000"_s, u"9.8"_s, u"2026-12-08 14:00:00"_s});
    row(view, {u"000001"_s, u"10.5"_s, u"2026-12-09 10:00:00"_s});
    row(view, {u"300001"_s, u"2"_s, u"2026-12-07 09:30:00"_s});

    // Emitting the header signal directly triggers the sort without any mouse geometry.
    emit view.header()->sectionClicked(2);
    EXPECT_EQ(list.sortColumn(), 2);
    // The first click sorts descending, which leaves 0x20 in the tag; the second click gives 0x21,
    // as checked after column 1 is clicked.
    EXPECT_EQ(list.tag(2), 0x20u | Descending);
    EXPECT_EQ(column(view, 0), (QStringList{u"000001"_s, u"600000"_s, u"300001"_s})) << "latest first";
    emit view.header()->sectionClicked(2);
    EXPECT_EQ(column(view, 0), (QStringList{u"300001"_s, u"600000"_s, u"000001"_s})) << "earliest first";

    // Another column starts from its own direction, numerically.
    emit view.header()->sectionClicked(1);
    // Descending by value gives 10.5, 9.8, 2. Descending text order would give 9.8, 2, 10.5
    // instead.
    EXPECT_EQ(column(view, 1), (QStringList{u"10.5"_s, u"9.8"_s, u"2"_s}));
    // Clicking column 1 left column 2's direction unchanged, so each column keeps its own
    // direction.
    EXPECT_EQ(list.tag(2), 0x21u);
    emit view.header()->sectionClicked(1);
    EXPECT_EQ(column(view, 1), (QStringList{u"2"_s, u"9.8"_s, u"10.5"_s}));
}

TEST(ReportListSort, UnreadableNumbersKeepEveryRow)
{
    QTreeWidget view;
    ReportList list(&view, {{u"名称"_s, 60, ReportList::Text}, {u"盈亏"_s, 60, ReportList::Number}});
    list.setSortable(true);
    // Three "-- " cells and one empty cell tie with every number, so there is no single correct
    // order. The test only checks that four clicks lose and duplicate no cell.
    const QStringList figures{u"-- "_s, u"3"_s, u"-- "_s, u""_s, u"1"_s, u"-7"_s, u"-- "_s, u"12"_s};
    for (int i = 0; i < figures.size(); ++i) {
        row(view, {QString::number(i), figures.at(i)});
    }
    for (int click = 0; click < 4; ++click) {
        emit view.header()->sectionClicked(1);
        QStringList sorted = column(view, 1);
        QStringList expected = figures;
        // Sorting both lists lets their contents be compared regardless of row order.
        sorted.sort();
        expected.sort();
        EXPECT_EQ(sorted, expected);
    }
}

TEST(ReportListSort, EqualRowsKeepTheirOrder)
{
    QTreeWidget view;
    ReportList list(&view, {{u"名称"_s, 60, ReportList::Text}, {u"盈亏"_s, 60, ReportList::Number}});
    list.setSortable(true);
    const QStringList names{u"a"_s, u"b"_s, u"c"_s, u"d"_s, u"e"_s, u"f"_s, u"g"_s};
    // The first click sorts descending: d (10), then a, c, f (3, 3.0, 3) in insertion order, then
    // b (1), g (0), e (-2). The second click reverses the groups but keeps a, c, f in that order,
    // so the sort is not a plain reversal.
    const QStringList figures{u"3"_s, u"1"_s, u"3.0"_s, u"10"_s, u"-2"_s, u"3"_s, u"0"_s};
    for (int i = 0; i < names.size(); ++i) {
        row(view, {names.at(i), figures.at(i)});
    }
    emit view.header()->sectionClicked(1);
    EXPECT_EQ(column(view, 0), (QStringList{u"d"_s, u"a"_s, u"c"_s, u"f"_s, u"b"_s, u"g"_s, u"e"_s}));
    emit view.header()->sectionClicked(1);
    EXPECT_EQ(column(view, 0), (QStringList{u"e"_s, u"g"_s, u"b"_s, u"a"_s, u"c"_s, u"f"_s, u"d"_s}));
}

TEST(ReportListSort, LongListsStayStable)
{
    // Past the size where a plain quicksort would stop using insertion sort.
    QTreeWidget view;
    ReportList list(&view, {{u"序号"_s, 60, ReportList::Number}, {u"盈亏"_s, 60, ReportList::Number}});
    list.setSortable(true);
    for (int i = 0; i < 200; ++i) {
        // (i * 7) % 3 cycles through 0, 1 and 2, giving about 67 rows for each value.
        row(view, {QString::number(i), QString::number((i * 7) % 3)});
    }
    for (int click = 0; click < 2; ++click) {
        emit view.header()->sectionClicked(1);
        for (int i = 1; i < view.topLevelItemCount(); ++i) {
            const QTreeWidgetItem *before = view.topLevelItem(i - 1);
            const QTreeWidgetItem *after = view.topLevelItem(i);
            // Only neighbouring rows with equal values are checked; their original indices in
            // column 0 must still rise.
            if (before->text(1) == after->text(1)) {
                ASSERT_LT(before->text(0).toInt(), after->text(0).toInt()) << "row " << i;
            }
        }
    }
}

TEST(ReportListSort, NotSortableIgnoresClicks)
{
    QTreeWidget view;
    ReportList list(&view, {{u"代码"_s, 60, ReportList::Text}});
    row(view, {u"b"_s});
    row(view, {u"a"_s});
    emit view.header()->sectionClicked(0);
    // Without setSortable the rows keep their insertion order, and the Text tag stays at its
    // starting value of 1.
    EXPECT_EQ(column(view, 0), (QStringList{u"b"_s, u"a"_s}));
    EXPECT_EQ(list.tag(0), 1u);
}

TEST(ReportListColour, SignOfTheProfitFigure)
{
    const QColor red(255, 0, 0), green(21, 111, 3), black(0, 0, 0);
    // "0.000" reads as zero and is black. Negative is green, positive is red, and text that cannot
    // be read is black.
    EXPECT_EQ(ReportList::figureColour(u"0.000"_s), black);
    EXPECT_EQ(ReportList::figureColour(u"-0.5"_s), green);
    EXPECT_EQ(ReportList::figureColour(u"12"_s), red);
    EXPECT_EQ(ReportList::figureColour(u"-- "_s), black);
    EXPECT_EQ(ReportList::figureColour(u"盈利"_s), black);
    EXPECT_EQ(ReportList::figureColour(QString()), black);

    QTreeWidget view;
    ReportList list(&view, {{u"代码"_s, 60, ReportList::Text}, {u"盈亏"_s, 60, ReportList::Number}});
    QTreeWidgetItem *gain = row(view, {u"000001"_s, u"12"_s});
    // No colour column has been chosen yet, so a gain is still black.
    EXPECT_EQ(list.rowColour(gain), black) << "no colour column chosen";
    list.setColourColumn(1);
    EXPECT_EQ(list.rowColour(gain), red);
    EXPECT_EQ(list.rowColour(row(view, {u"000002"_s, u"-0.5"_s})), green);
}

TEST(ReportListLink, AreasOfBothLayouts)
{
    using Layout = ReportList::LinkLayout;
    // The edges fall at 60, 140, 210 and 300.
    const QList<int> widths{60, 80, 70, 90};
    struct Case
    {
        Layout layout;
        int x;
        bool inside;
    };
    // CodeFirst covers x from 0 to 140 inclusive (columns 0 and 1). CodeThird covers 140 to 300
    // inclusive (columns 2 and 3). The point 140 belongs to both; None covers nothing.
    const QList<Case> cases{
        {Layout::CodeFirst, 0, true},    {Layout::CodeFirst, 100, true}, {Layout::CodeFirst, 140, true},
        {Layout::CodeFirst, 141, false}, {Layout::CodeThird, 0, false},  {Layout::CodeThird, 139, false},
        {Layout::CodeThird, 140, true},  {Layout::CodeThird, 300, true}, {Layout::CodeThird, 301, false},
        {Layout::None, 10, false},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.x);
        EXPECT_EQ(ReportList::inLinkArea(c.layout, widths, c.x), c.inside);
    }
    // With a single width, the missing columns are zero wide, so CodeThird covers only x = 60.
    EXPECT_FALSE(ReportList::inLinkArea(Layout::CodeThird, {60}, 61)) << "missing columns count as width 0";
}

class ReportListLinkTest : public ::testing::Test
{
protected:
    // In test mode, opened addresses are recorded rather than opened; TearDown turns this off so
    // later tests are unaffected.
    void SetUp() override { UrlOpener::setTestMode(true); }
    void TearDown() override { UrlOpener::setTestMode(false); }

    // A shown list with two rows and columns 60, 80, 70, 90 wide.
    void build(ReportList::LinkLayout layout)
    {
        // These are the same widths as in AreasOfBothLayouts, so the x positions below fall in the
        // same columns.
        list = std::make_unique<ReportList>(&view, QList<ReportColumn>{{u"c0"_s, 60, ReportList::Text},
                                                                       {u"c1"_s, 80, ReportList::Text},
                                                                       {u"c2"_s, 70, ReportList::Text},
                                                                       {u"c3"_s, 90, ReportList::Text}});
        list->setCodeLink(layout, u"http://127.0.0.1:8780/quote/"_s);
        row(view, {u"600000"_s, u"浦发银行"_s, u"000001"_s, u"平安银行"_s});
        row(view, {u"600519"_s, u"贵州茅台"_s, u"300750"_s, u"宁德时代"_s});
        // The view must be sized and shown for visualItemRect to return real row rectangles.
        view.resize(400, 200);
        view.show();
    }

    QPoint at(int x, int rowIndex) const
    {
        const QRect rect = view.visualItemRect(view.topLevelItem(rowIndex));
        // Points use the row's vertical centre and the given x, measured on the viewport.
        return QPoint(x, rect.center().y());
    }

    QTreeWidget view;
    std::unique_ptr<ReportList> list;
};

TEST_F(ReportListLinkTest, CodeFirstOpensFromTheNameColumnWithTheLeftButtonOnly)
{
    build(ReportList::LinkLayout::CodeFirst);
    QWidget *viewport = view.viewport();
    sendMouse(viewport, QEvent::MouseMove, at(100, 1), Qt::NoButton);
    // x = 100 is in column 1, inside the CodeFirst area, so hovering shows the hand; at x = 200
    // the arrow is back.
    EXPECT_EQ(viewport->cursor().shape(), Qt::PointingHandCursor);
    sendMouse(viewport, QEvent::MouseMove, at(200, 1), Qt::NoButton);
    EXPECT_EQ(viewport->cursor().shape(), Qt::ArrowCursor);

    sendMouse(viewport, QEvent::MouseButtonPress, at(100, 1), Qt::RightButton);
    sendMouse(viewport, QEvent::MouseButtonPress, at(100, 1), Qt::MiddleButton);
    sendMouse(viewport, QEvent::MouseButtonPress, at(200, 1), Qt::LeftButton);
    // y = 190 is below both rows in a view 200 high, so no item is hit.
    sendMouse(viewport, QEvent::MouseButtonPress, QPoint(100, 190), Qt::LeftButton); // below the rows
    EXPECT_TRUE(UrlOpener::opened().isEmpty());

    sendMouse(viewport, QEvent::MouseButtonPress, at(100, 1), Qt::LeftButton);
    // The left click in column 1 of row 1 opens that row's column 0 code appended to the prefix.
    EXPECT_EQ(UrlOpener::opened(), QStringList{u"http://127.0.0.1:8780/quote/600519"_s});
}

TEST_F(ReportListLinkTest, CodeThirdOpensFromColumnsTwoAndThreeOnly)
{
    build(ReportList::LinkLayout::CodeThird);
    QWidget *viewport = view.viewport();
    // x = 10 and x = 100 are in columns 0 and 1, outside CodeThird's area, and the right-button
    // press at 250 must be ignored.
    sendMouse(viewport, QEvent::MouseButtonPress, at(10, 0), Qt::LeftButton);
    sendMouse(viewport, QEvent::MouseButtonPress, at(100, 0), Qt::LeftButton);
    sendMouse(viewport, QEvent::MouseButtonPress, at(250, 0), Qt::RightButton);
    EXPECT_TRUE(UrlOpener::opened().isEmpty());
    sendMouse(viewport, QEvent::MouseMove, at(250, 0), Qt::NoButton);
    EXPECT_EQ(viewport->cursor().shape(), Qt::PointingHandCursor);
    sendMouse(viewport, QEvent::MouseButtonPress, at(250, 0), Qt::LeftButton);
    // Under CodeThird the code comes from column 2 of the clicked row.
    EXPECT_EQ(UrlOpener::opened(), QStringList{u"http://127.0.0.1:8780/quote/000001"_s});
}
