// The transaction log pane against a real simserver: the first load from yesterday to tomorrow with dates
// on the wire as "yyyy/M/d" in any locale, the 20-day rule on whole date-times (the pickers keep the time
// of day), failed against empty queries, and sorting by trade time, row colours and code links.
#include "PaneClock.h"
#include "PaneHarness.h"
#include "ReportList.h"
#include "TFrameJiaoYiLiuShui.h"

#include <QComboBox>
#include <QDateEdit>
#include <QHeaderView>
#include <QLabel>
#include <QLocale>
#include <QTreeWidget>

#include <gtest/gtest.h>

using namespace Qt::StringLiterals;
using NS_service::JiaoYiLiuShuiInfo4BCB;

namespace {

const QString Query = u"JiaoYiLiuShui_query_DataSetWithDate4BCB"_s;

/// The client's "now" in the tests: the morning the server's clock is fixed at.
const QDateTime Morning(QDate(2026, 12, 9), QTime(10, 0));

JiaoYiLiuShuiInfo4BCB record(const QString &code, const QString &profit, const QString &time)
{
    JiaoYiLiuShuiInfo4BCB row;
    row.jiaoleibie = u"实时卖出"_s;
    row.jiaoyixingzhi = u"卖出"_s;
    row.label = code;
    row.name = u"股票"_s + code;
    row.fashengshuliang = u"100"_s;
    row.jiaoyiyinkui = profit;
    row.jiaoyishijian = time;
    row.jieguo = u"成交"_s;
    return row;
}

} // namespace

class TradeLogTest : public SimServerTest
{
protected:
    void SetUp() override
    {
        SimServerTest::SetUp();
        PaneClock::pin([] { return Morning; });
    }
    void TearDown() override
    {
        m_client.reset();
        PaneClock::pin({});
        QLocale::setDefault(m_locale);
        SimServerTest::TearDown();
    }

    void logIn(bool vip)
    {
        m_user = addUser(u"liushui"_s, u"secret1"_s, vip);
        m_client = std::make_unique<PaneHarness<>>(*s_server, m_user, u"secret1"_s);
        m_account = QString::number(m_client->client.operatorInfo.accounts.last().accountID);
    }

    /// Opens the pane and runs its first load at once (what Timer1 does a second later).
    TFrameJiaoYiLiuShui &open()
    {
        m_client->script.calls.clear();
        m_client->panel.resize(1200, 300);
        m_pane = &m_client->open<TFrameJiaoYiLiuShui>();
        m_pane->Timer1Timer();
        return *m_pane;
    }

    QTreeWidget *list() { return m_client->widget<QTreeWidget>(u"ListView_JiaoYiLiuShui"_s); }
    QString status() const { return m_client->statusText(); }
    void query() { QTest::mouseClick(m_client->widget<QLabel>(u"Label50"_s), Qt::LeftButton); }
    /// The user picks a date in a picker.
    void pick(const QString &picker, QDate date) { m_client->widget<QDateEdit>(picker)->setDate(date); }
    QStringList column(int column)
    {
        QStringList cells;
        for (int i = 0; i < list()->topLevelItemCount(); ++i) {
            cells << list()->topLevelItem(i)->text(column);
        }
        return cells;
    }
    void clickHeader(int section)
    {
        QHeaderView *header = list()->header();
        QTest::mouseClick(header->viewport(), Qt::LeftButton, {},
                          QPoint(header->sectionViewportPosition(section) + 5, header->height() / 2));
    }

    QLocale m_locale = QLocale();
    QString m_user;
    QString m_account;
    std::unique_ptr<PaneHarness<>> m_client;
    TFrameJiaoYiLiuShui *m_pane = nullptr;
};

TEST_F(TradeLogTest, TheFirstLoadShowsYesterdayToTomorrowWithSlashDatesInAnyLocale)
{
    QLocale::setDefault(QLocale(QLocale::German, QLocale::Germany));
    logIn(false);
    ASSERT_TRUE(m_client->direct->DOBuyNow_vip(u"600000"_s, u""_s, u"0"_s, u"100"_s, m_account, m_user, u"0"_s,
                                               u"实时买入"_s, u"0"_s, u"0"_s));
    open();
    EXPECT_EQ(m_client->script.lastArguments(Query), (QStringList{m_account, u"2026/12/8"_s, u"2026/12/10"_s}));
    EXPECT_EQ(status(), u"获取账户交易流水记录...完成。"_s);
    ASSERT_EQ(list()->topLevelItemCount(), 1);
    EXPECT_EQ(column(0), QStringList{u"实时买入"_s});
    EXPECT_EQ(column(2), QStringList{u"600000"_s});
    EXPECT_EQ(column(4), QStringList{u"100"_s});
    EXPECT_EQ(column(14), QStringList{u"2026-12-09 10:00:00"_s});
}

TEST_F(TradeLogTest, RangesOfAtMostTwentyWholeDaysAreQueriedAndThePickersKeepTheTimeOfDay)
{
    logIn(false);
    open();
    // The range runs from yesterday 10:00 to tomorrow 10:00; picking a date keeps each end's 10:00.
    const struct
    {
        const char *name;
        QDate from, to;
        QString status; ///< empty: queried
    } cases[] = {
        {"twenty days to the minute", QDate(2026, 12, 8), QDate(2026, 12, 28), QString()},
        {"twenty-one days", QDate(2026, 12, 8), QDate(2026, 12, 29), u"起、止日期跨度限定在20天"_s},
        {"one moment", QDate(2026, 12, 10), QDate(2026, 12, 10), QString()},
        {"end before start", QDate(2026, 12, 10), QDate(2026, 12, 9), u"日期设置错误，起始日期小于截至日期"_s},
        {"across the new year", QDate(2026, 12, 25), QDate(2027, 1, 14), QString()},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        m_client->script.arguments.clear();
        pick(u"dateTimePicker1"_s, c.from);
        pick(u"dateTimePicker2"_s, c.to);
        query();
        if (c.status.isEmpty()) {
            EXPECT_EQ(status(), u"获取账户交易流水记录...完成。"_s);
            EXPECT_EQ(
                m_client->script.lastArguments(Query),
                (QStringList{m_account, TFrameJiaoYiLiuShui::wireDate(c.from), TFrameJiaoYiLiuShui::wireDate(c.to)}));
        } else {
            EXPECT_EQ(status(), c.status);
            EXPECT_TRUE(m_client->script.argumentsOf(Query).isEmpty());
        }
    }
    EXPECT_EQ(TFrameJiaoYiLiuShui::wireDate(QDate(2027, 1, 4)), u"2027/1/4"_s);

    // Start later than end by minutes on the same day is refused, and the list is emptied.
    m_pane->setRange(QDateTime(QDate(2026, 12, 9), QTime(10, 5)), QDateTime(QDate(2026, 12, 9), QTime(10, 0)));
    m_client->script.answers[Query] =
        NS_service::ArrayOfJiaoYiLiuShuiInfo4BCB{record(u"600000"_s, u"1.00"_s, u"2026-12-09 10:00:00"_s)};
    emit m_client->widget<QComboBox>(u"ComboBox_accountName"_s)->activated(0);
    ASSERT_EQ(list()->topLevelItemCount(), 1); // choosing an account does not check the range
    query();
    EXPECT_EQ(status(), u"日期设置错误，起始日期小于截至日期"_s);
    EXPECT_EQ(list()->topLevelItemCount(), 0);
}

TEST_F(TradeLogTest, AFailedQueryLeavesTheListEmptyAndAnEmptyAnswerIsASuccess)
{
    logIn(false);
    const struct
    {
        const char *name;
        std::optional<bool> failure;
        QString status;
    } cases[] = {
        {"empty", std::nullopt, u"获取账户交易流水记录...完成。"_s},
        {"fault", false, u"获取账户交易流水记录...失败（或无数据）。"_s},
        {"transport", true, NS_service::networkFailureText()},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        m_client->script = ServiceScript{};
        if (c.failure) {
            m_client->script.failures[Query] = *c.failure;
        }
        open();
        EXPECT_EQ(status(), c.status);
        EXPECT_EQ(list()->topLevelItemCount(), 0);
        EXPECT_TRUE(m_pane->records().isEmpty());
    }
}

TEST_F(TradeLogTest, RowsSortByTradeTimeAreColouredByProfitAndLinkTheirStocks)
{
    logIn(false);
    // Times as text would sort "9:30" after "10:00"; as times they do not.
    m_client->script.answers[Query] = NS_service::ArrayOfJiaoYiLiuShuiInfo4BCB{
        record(u"600000"_s, u"12.00"_s, u"2026/12/9 9:30:00"_s),
        record(u"600004"_s, u"-0.50"_s, u"2026/12/9 10:00:00"_s),
        record(u"600009"_s, u"0.00"_s, u"2026/12/8 14:59:59"_s),
        record(u"600010"_s, u""_s, u"2026/12/9 13:05:00"_s),
    };
    open();
    EXPECT_EQ(column(2), (QStringList{u"600000"_s, u"600004"_s, u"600009"_s, u"600010"_s}));
    clickHeader(14);
    EXPECT_EQ(column(2), (QStringList{u"600010"_s, u"600004"_s, u"600000"_s, u"600009"_s}));
    clickHeader(14);
    EXPECT_EQ(column(2), (QStringList{u"600009"_s, u"600000"_s, u"600004"_s, u"600010"_s}));

    const ReportList *report = m_pane->reportList();
    const auto rowOf = [this](const QString &code) { return list()->findItems(code, Qt::MatchExactly, 2).value(0); };
    EXPECT_EQ(report->rowColour(rowOf(u"600000"_s)), QColor(255, 0, 0));
    EXPECT_EQ(report->rowColour(rowOf(u"600004"_s)), QColor(21, 111, 3));
    EXPECT_EQ(report->rowColour(rowOf(u"600009"_s)), QColor(0, 0, 0));
    EXPECT_EQ(report->rowColour(rowOf(u"600010"_s)), QColor(0, 0, 0));

    // The code and name cells link to the quotes page; the kind and nature cells, and a right click, do not.
    QTreeWidget *view = list();
    const int y = view->visualItemRect(rowOf(u"600004"_s)).center().y();
    const int natureX = view->columnWidth(0) + view->columnWidth(1) / 2;
    const int nameX = view->columnWidth(0) + view->columnWidth(1) + view->columnWidth(2) + view->columnWidth(3) / 2;
    QTest::mouseClick(view->viewport(), Qt::LeftButton, {}, QPoint(natureX, y));
    QTest::mouseClick(view->viewport(), Qt::RightButton, {}, QPoint(nameX, y));
    EXPECT_TRUE(UrlOpener::opened().isEmpty());
    QTest::mouseClick(view->viewport(), Qt::LeftButton, {}, QPoint(nameX, y));
    EXPECT_EQ(UrlOpener::opened(), QStringList{m_client->client.config.quotesPageBase + u"600004"_s});
}
