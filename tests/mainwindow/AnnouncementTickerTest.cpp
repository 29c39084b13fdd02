// The announcement line: which lines take turns, how a line crosses the strip, hovering, clicking, and the
// main window fetching the service's announcements.
#include "AnnouncementTicker.h"
#include "AnnouncementBoard.h"
#include "SimServerFixture.h"
#include "TMainForm.h"
#include "UrlOpener.h"

#include <QEnterEvent>
#include <QLabel>
#include <QSettings>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>

#include <gtest/gtest.h>

using namespace Qt::StringLiterals;

namespace {

NS_service::Gong_Gao notices(const QStringList &lines, int count, const QStringList &urls = {})
{
    NS_service::Gong_Gao record;
    record.lines = lines;
    record.urls = urls;
    record.count = count;
    return record;
}

class AnnouncementTickerTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        UrlOpener::setTestMode(true);
        // The strip is 100 pixels wide, so each new line is expected to enter at x = 100 and the
        // tick counts below start from there.
        strip.resize(100, 15);
    }
    void TearDown() override { UrlOpener::setTestMode(false); }

    // Moves the line until it has left the strip and the next one has entered; returns the ticks it took.
    int ticksToNextLine()
    {
        // The shown index and text are captured first so that every tick before the next line
        // enters can check that neither has changed.
        const int index = ticker.shownIndex();
        const QString text = line->text();
        int ticks = 0;
        // The 10000-tick cap makes a ticker that never brings in the next line return -1 and fail
        // the caller's assertion instead of looping forever.
        while (ticks < 10000) {
            ticker.Timer_gonggaoTimer();
            ++ticks;
            // The line's x equalling the strip's current width marks the tick on which the next
            // line has entered at the right edge. For example, a 20-pixel line on the 100-pixel
            // strip gets here after 120 ticks.
            if (line->x() == strip.width()) {
                return ticks;
            }
            EXPECT_EQ(ticker.shownIndex(), index);
            EXPECT_EQ(line->text(), text);
        }
        return -1;
    }

    void hover(bool enter)
    {
        if (enter) {
            // The local, scene and global positions are all (1, 1), inside the label. sendEvent
            // delivers the event synchronously, so the label's reaction is visible on return.
            QEnterEvent event(QPointF(1, 1), QPointF(1, 1), QPointF(1, 1));
            QCoreApplication::sendEvent(line, &event);
        } else {
            QEvent event(QEvent::Leave);
            QCoreApplication::sendEvent(line, &event);
        }
    }

    QColor colour() const { return line->palette().color(QPalette::WindowText); }

    // The fetch callback hands back whatever `answer` holds, and std::nullopt plays the failed
    // call. `fetches` counts how many times the ticker asked.
    std::optional<NS_service::Gong_Gao> answer;
    int fetches = 0;
    QWidget strip;
    // Declared after `strip` and before `ticker`, so the strip exists when the label is parented
    // to it. The ticker is destroyed first, and then the strip deletes the label it owns.
    QLabel *line = new QLabel(&strip);
    AnnouncementTicker ticker{&strip, line, [this] {
                                  ++fetches;
                                  return answer;
                              }};
};

TEST_F(AnnouncementTickerTest, OnlyLinesBelowBothCountAndListTakeTurns)
{
    struct Case
    {
        const char *name;
        std::optional<NS_service::Gong_Gao> answer;
        int lines;
    };
    NS_service::Gong_Gao noList;
    noList.count = 2;
    // Each of the seven cases runs one start and one heartbeat, which is why exactly seven fetches
    // are expected at the end.
    const Case cases[] = {
        {"the call failed", std::nullopt, 0},
        {"count 0", notices({u"甲"_s}, 0), 0},
        {"count below 0", notices({u"甲"_s}, -3), 0},
        {"count 1 without lines", notices({}, 1), 0},
        {"no list at all", noList, 0},
        {"count above the lines", notices({u"甲"_s, u"乙"_s}, 5), 2},
        {"count below the lines", notices({u"甲"_s, u"乙"_s, u"丙"_s}, 2), 2},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        answer = c.answer;
        // After start, one heartbeat fetches once and must leave Timer_heart inactive, so each
        // pass through the loop adds one fetch.
        ticker.start();
        ticker.Timer_heartTimer();
        EXPECT_FALSE(ticker.findChild<QTimer *>(u"Timer_heart"_s)->isActive());
        // Only the lower of count and list length is used, and a non-positive count gives zero.
        // For example, count 5 with two lines gives 2, and count 2 with three lines gives 2.
        EXPECT_EQ(ticker.lineCount(), c.lines);
        EXPECT_EQ(ticker.isScrolling(), c.lines > 0);
        EXPECT_EQ(line->text(), c.lines > 0 ? u"甲"_s : QString());
        if (c.lines > 0) {
            EXPECT_EQ(line->x(), 100);
            EXPECT_EQ(colour(), QColor(Qt::red));
            // The lines cycle through the first lineCount only: 甲, 乙, 甲 again.
            ASSERT_GT(ticksToNextLine(), 0);
            EXPECT_EQ(line->text(), u"乙"_s);
            ASSERT_GT(ticksToNextLine(), 0);
            EXPECT_EQ(line->text(), u"甲"_s);
            EXPECT_EQ(ticker.shownIndex(), 0);
        }
    }
    EXPECT_EQ(fetches, 7);
}

TEST_F(AnnouncementTickerTest, ALineLeavesWhollyBeforeTheNextEnters)
{
    // One short line re-enters after it has gone; a line wider than the strip scrolls until its right end has
    // passed the strip's left edge.
    for (const QString &text : {u"短"_s, u"这是一条比公告栏宽得多的公告，它要完整地从左边离开以后下一条才出现"_s}) {
        // show() takes the record directly, so this test never goes through the fetch callback.
        ticker.show(notices({text}, 1));
        const int width = line->width();
        ASSERT_GT(width, 0);
        if (text.size() > 1) {
            ASSERT_GT(width, strip.width());
        }
        // From x = 100 to x = -width, one pixel a tick.
        EXPECT_EQ(ticksToNextLine(), 100 + width);
        EXPECT_EQ(line->text(), text);
        EXPECT_EQ(ticker.shownIndex(), 0);
    }
}

TEST_F(AnnouncementTickerTest, HoveringHoldsTheLineWhereItIs)
{
    ticker.show(notices({u"甲"_s, u"乙"_s}, 2));
    for (int tick = 0; tick < 30; ++tick) {
        ticker.Timer_gonggaoTimer();
    }
    // Thirty ticks of one pixel each move the line from x = 100 to 70.
    EXPECT_EQ(line->x(), 70);
    hover(true);
    EXPECT_FALSE(ticker.isScrolling());
    EXPECT_EQ(colour(), QColor(Qt::blue));
    hover(false);
    EXPECT_TRUE(ticker.isScrolling());
    EXPECT_EQ(colour(), QColor(Qt::red));
    EXPECT_EQ(line->x(), 70);

    // Without announcements hovering does nothing.
    ticker.show(notices({}, 0));
    hover(true);
    EXPECT_EQ(colour(), QColor(Qt::red));
    hover(false);
    EXPECT_FALSE(ticker.isScrolling());
}

TEST_F(AnnouncementTickerTest, AClickOpensTheShownLinesWebPageOnly)
{
    // There are five lines but only four addresses. The javascript: and file: addresses at indexes
    // 1 and 3 must not be opened, and index 4 has no address at all.
    ticker.show(notices(
        {u"零"_s, u"一"_s, u"二"_s, u"三"_s, u"四"_s}, 5,
        {u"http://example.org/0"_s, u"javascript:alert(1)"_s, u"https://example.org/2"_s, u"file:///etc/passwd"_s}));
    struct Case
    {
        int index;
        QStringList opened;
    };
    const Case cases[] = {
        {0, {u"http://example.org/0"_s}},
        {1, {}},
        {2, {u"https://example.org/2"_s}},
        {3, {}},
        {4, {}}, // no address for this line
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.index);
        // ticksToNextLine advances exactly one line each call, and lines cycle in order, so this
        // loop reaches each index in turn.
        while (ticker.shownIndex() != c.index) {
            ticksToNextLine();
        }
        UrlOpener::clearOpened();
        // Any button.
        QTest::mousePress(line, c.index == 2 ? Qt::RightButton : Qt::LeftButton);
        EXPECT_EQ(UrlOpener::opened(), c.opened);
    }
}

TEST_F(AnnouncementTickerTest, TheNextLineEntersAtTheStripsNewRightEdge)
{
    ticker.show(notices({u"甲"_s, u"乙"_s}, 2));
    // The strip widens while the current line is scrolling. That line still needs 100 + width
    // ticks from its entry at 100, but the next one enters at the new edge, 240.
    strip.resize(240, 15);
    EXPECT_EQ(ticksToNextLine(), 100 + line->width());
    EXPECT_EQ(line->x(), 240);
    EXPECT_EQ(line->text(), u"乙"_s);

    // A strip that the layout makes lower or higher keeps the line filling its height.
    strip.show();
    // The strip is shown first, and the height check then runs after a resize of the visible
    // strip.
    strip.resize(240, 19);
    EXPECT_EQ(line->height(), 19);
}

class MainWindowAnnouncementsTest : public ::testing::Test
{
protected:
    // User-scope native settings are redirected into the temporary directory, so the test never
    // touches the real user's settings.
    void SetUp() override { QSettings::setPath(QSettings::NativeFormat, QSettings::UserScope, dir.path()); }

    QTemporaryDir dir;
    Option::SettingInfo settings{dir.filePath(u"gp.ini"_s), u"/opt/simtrader/simtrader"_s};
    Option::OperatorInfo info;
    Option::Config config;
    Option::AppContext context{settings, info, config, u"明沼模拟炒股软件2012 标准版"_s};
};

TEST_F(MainWindowAnnouncementsTest, TheWindowScrollsTheServicesAnnouncements)
{
    SimServerFixture server;
    server.addUser(u"tester"_s, u"secret1"_s);
    info.loginName = u"tester"_s;
    // The announcement is stored in the simulated server's database, which is where the window's
    // fetch must find it.
    sim::AnnouncementBoard::add(server.world().db, u"系统维护通知"_s, u"https://example.org/notice"_s,
                                QDateTime::currentDateTimeUtc());
    NS_service::ServerInfo here;
    here.name = u"本机"_s;
    here.url = server.url();
    ASSERT_TRUE(info.setCurrentServer(here));
    TMainForm form(context);
    form.show();
    auto *heading = form.findChild<QLabel *>(u"Label_gonggao0"_s);
    auto *line = form.findChild<QLabel *>(u"Label_gonggao1"_s);
    // The heading stays hidden until some announcement has arrived.
    EXPECT_FALSE(heading->isVisible());

    form.start();
    auto *heart = form.findChild<QTimer *>(u"Timer_heart"_s);
    ASSERT_TRUE(heart->isActive());
    EXPECT_EQ(heart->interval(), 6000);
    // The heartbeat is called directly rather than waiting out the 6000 ms interval.
    form.announcementTicker()->Timer_heartTimer();
    EXPECT_EQ(line->text(), u"系统维护通知"_s);
    EXPECT_TRUE(heading->isVisible());
    EXPECT_TRUE(form.announcementTicker()->isScrolling());

    // An unreachable service leaves the line empty and its area to the status line.
    here.url = u"http://127.0.0.1:1/webservice/service.asmx"_s;
    ASSERT_TRUE(info.setCurrentServer(here));
    // A second window is built from the same context after the server change, so it picks up the
    // unreachable address.
    TMainForm unreachable(context);
    unreachable.show();
    unreachable.announcementTicker()->Timer_heartTimer();
    EXPECT_TRUE(unreachable.findChild<QLabel *>(u"Label_gonggao1"_s)->text().isEmpty());
    EXPECT_FALSE(unreachable.findChild<QLabel *>(u"Label_gonggao0"_s)->isVisible());
}

} // namespace
