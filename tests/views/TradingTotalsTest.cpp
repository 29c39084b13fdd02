// The trading-totals pane: the nine measures and the division-free averages, the cell colours, the member
// gate, the single-stock checks (order of dates, six-character code, 31 days at most), failed queries, and
// a day ranking of real trades from a simserver.
#include "MessageBox.h"
#include "PaneClock.h"
#include "PaneHarness.h"
#include "ReportList.h"
#include "TFrameVIPUser.h"
#include "UrlOpener.h"

#include <QDateEdit>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QSpinBox>
#include <QTest>
#include <QTreeWidget>

#include <gtest/gtest.h>

using namespace Qt::StringLiterals;
using NS_service::JiaoYiLiuShuiInfo_pandian20090606;
using NS_service::TXSDecimal;

namespace {

// Builds a selling-only record. The mc_maidan fields hold 100 shares in one trade for the given
// amount, the mc_shishi fields hold 200 shares in two trades for 2000, and every mc_yingkui and
// mr_ field is zero. The amount is text so a test can pass one that is no number.
JiaoYiLiuShuiInfo_pandian20090606 record(const QString &sellPreAmount)
{
    JiaoYiLiuShuiInfo_pandian20090606 r;
    r.code = u"600000"_s;
    r.name = u"浦发银行"_s;
    r.date0 = u"2026-12-08"_s;
    r.mc_maidan_sl = 100;
    r.mc_maidan_count = 1;
    r.mc_maidan_je = TXSDecimal(sellPreAmount);
    r.mc_shishi_sl = 200;
    r.mc_shishi_count = 2;
    r.mc_shishi_je = TXSDecimal(u"2000"_s);
    r.mc_yingkui_sl = 0;
    r.mc_yingkui_count = 0;
    r.mc_yingkui_je = TXSDecimal(u"0"_s);
    r.mr_maidan_sl = 0;
    r.mr_maidan_count = 0;
    r.mr_maidan_je = TXSDecimal(u"0"_s);
    r.mr_shishi_sl = 0;
    r.mr_shishi_count = 0;
    r.mr_shishi_je = TXSDecimal(u"0"_s);
    return r;
}

TEST(TradingTotalsCellsTest, MeasuresAndAveragesWithoutDividingByZero)
{
    // Sold 300 shares for 1000.50 + 2000 in three trades; nothing bought.
    const auto sold = TFrameVIPUser::cells(record(u"1000.5"_s));
    ASSERT_TRUE(sold);
    // The cells run in this order: code, name, ten selling cells, seven buying cells, then the
    // combined quantity, amount, average and trade count, 23 in all. The ten selling cells are
    // three quantities, three amounts, the average and three trade counts. The selling average is
    // 3000.50 / 300 = 10.00167, shown as 10.0017. Amounts take two decimals and averages four,
    // both right-aligned to a fixed width.
    const QStringList expected{
        u"600000"_s,   u"浦发银行"_s, u"300"_s, u"200"_s, u"0"_s,        u" 3000.50"_s, u" 2000.00"_s, u"    0.00"_s,
        u" 10.0017"_s, u"3"_s,        u"2"_s,   u"0"_s,   u"0"_s,        u"0"_s,        u"    0.00"_s, u"    0.00"_s,
        u"  0.0000"_s, u"0"_s,        u"0"_s,   u"300"_s, u" 3000.50"_s, u" 10.0017"_s, u"       3"_s,
    };
    EXPECT_EQ(*sold, expected);

    // Amounts without quantities: the amount stands in for each average.
    JiaoYiLiuShuiInfo_pandian20090606 odd = record(u"0"_s);
    // With every quantity zero, each average cell shows its side's amount instead. Selling 0 +
    // 2000 gives 2000.0000 and buying 12.5 gives 12.5000. Both sides together give 2012.5000,
    // which is too long for the width that 12.5000 is padded to.
    odd.mc_maidan_sl = odd.mc_shishi_sl = 0;
    odd.mr_shishi_je = TXSDecimal(u"12.5"_s);
    const auto averages = TFrameVIPUser::cells(odd);
    ASSERT_TRUE(averages);
    EXPECT_EQ(averages->at(8), u"2000.0000"_s);
    EXPECT_EQ(averages->at(16), u" 12.5000"_s);
    EXPECT_EQ(averages->at(21), u"2012.5000"_s);

    // An amount that is no number yields an empty optional instead of a row.
    EXPECT_FALSE(TFrameVIPUser::cells(record(u"lots"_s))) << "an amount that is no number";
}

TEST(TradingTotalsCellsTest, ColoursBySideTotalsAndTheSortColumn)
{
    const QColor silver(0xC0, 0xC0, 0xC0), sky(0xA6, 0xCA, 0xF0), grey(0x80, 0x80, 0x80), blue(0, 0, 255);
    struct Case
    {
        const char *name;
        TFrameVIPUser::View view;
        int sortColumn, column;
        std::optional<std::pair<QColor, QColor>> colours;
    };
    // Selling cells are silver with black text, buying cells sky blue with black, and the trade
    // count grey with white. The sort column is blue with white and takes over even on the name
    // column. The code column gets no colour, and neither does any column before a query. In the
    // single-stock view the date comes first, so the selling cells start at 3 and the trade count
    // sits at 23.
    const Case cases[] = {
        {"before any query", TFrameVIPUser::NoQuery, 3, 3, std::nullopt},
        {"code", TFrameVIPUser::DayRanking, -1, 0, std::nullopt},
        {"first selling", TFrameVIPUser::DayRanking, -1, 2, std::pair{silver, QColor(Qt::black)}},
        {"last selling", TFrameVIPUser::DayRanking, -1, 11, std::pair{silver, QColor(Qt::black)}},
        {"first buying", TFrameVIPUser::DayRanking, -1, 12, std::pair{sky, QColor(Qt::black)}},
        {"trades", TFrameVIPUser::DayRanking, -1, 22, std::pair{grey, QColor(Qt::white)}},
        {"sorted", TFrameVIPUser::DayRanking, 12, 12, std::pair{blue, QColor(Qt::white)}},
        {"sorted name", TFrameVIPUser::DayRanking, 1, 1, std::pair{blue, QColor(Qt::white)}},
        {"date in front", TFrameVIPUser::OneStock, -1, 2, std::nullopt},
        {"one stock, first selling", TFrameVIPUser::OneStock, -1, 3, std::pair{silver, QColor(Qt::black)}},
        {"one stock, trades", TFrameVIPUser::OneStock, -1, 23, std::pair{grey, QColor(Qt::white)}},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(TFrameVIPUser::cellColours(c.view, c.sortColumn, c.column), c.colours);
    }
}

TEST(TradingTotalsCellsTest, TheSingleStockLinkSpansCodeAndNameAfterTheDate)
{
    const QList<int> widths{80, 80, 80, 80};
    // With four 80-pixel columns and the date first, the link runs from x 80 to x 240 inclusive.
    // At 79 the point is still on the date, and 241 lies past the name.
    const std::pair<int, bool> cases[] = {{0, false}, {79, false}, {80, true}, {240, true}, {241, false}};
    for (const auto &[x, inside] : cases) {
        EXPECT_EQ(ReportList::inLinkArea(ReportList::LinkLayout::CodeSecond, widths, x), inside) << x;
    }
}

class TradingTotalsTest : public SimServerTest
{
protected:
    void SetUp() override
    {
        SimServerTest::SetUp();
        // Every test sees the same clock, so the pickers' default dates are fixed.
        PaneClock::pin([] { return QDateTime(QDate(2026, 12, 9), QTime(10, 0)); });
    }
    void TearDown() override
    {
        m_client.reset();
        PaneClock::pin({});
        SimServerTest::TearDown();
    }

    // Unlike the rankings fixture, nothing is awaited after opening, since this pane asks the
    // service for nothing until a button is pressed.
    TFrameVIPUser &open(bool vip)
    {
        m_user = addUser(u"totals"_s, u"secret1"_s, vip);
        m_client = std::make_unique<PaneHarness<>>(*s_server, m_user, u"secret1"_s);
        m_client->panel.resize(900, 320);
        m_pane = &m_client->open<TFrameVIPUser>();
        return *m_pane;
    }
    QTreeWidget *list() { return m_client->widget<QTreeWidget>(u"ListView_dayPH"_s); }
    QDateEdit *picker(const QString &name) { return m_client->widget<QDateEdit>(name); }
    QString status() const { return m_client->statusText(); }

    QString m_user;
    std::unique_ptr<PaneHarness<>> m_client;
    TFrameVIPUser *m_pane = nullptr;
};

TEST_F(TradingTotalsTest, StartsWithTheSingleStockColumnsAndAsksNothing)
{
    open(true);
    EXPECT_EQ(list()->columnCount(), 24);
    EXPECT_EQ(list()->headerItem()->text(0), u"日期"_s);
    EXPECT_EQ(list()->topLevelItemCount(), 0);
    EXPECT_EQ(m_pane->view(), TFrameVIPUser::NoQuery);
    // The day ranking defaults to the day before the pinned day, and the single-stock start
    // defaults to the pinned day itself.
    EXPECT_EQ(picker(u"DateTimePicker_dayPH"_s)->date(), QDate(2026, 12, 8));
    EXPECT_EQ(picker(u"DateTimePicker_gg0"_s)->date(), QDate(2026, 12, 9));
    EXPECT_TRUE(m_client->widget<QRadioButton>(u"RadioButton7"_s)->isChecked());

    QSpinBox *top = m_client->widget<QSpinBox>(u"Edit1"_s);
    EXPECT_EQ(top->value(), 20);
    // Keys typed into the spin box leave its value unchanged. Set values are clamped to the range
    // 1 to 50 as QSpinBox does, so 99 becomes 50 and 0 becomes 1.
    QTest::keyClicks(top, u"7"_s);
    EXPECT_EQ(top->value(), 20) << "typing is refused";
    top->setValue(99);
    EXPECT_EQ(top->value(), 50);
    top->setValue(0);
    EXPECT_EQ(top->value(), 1);
    EXPECT_TRUE(m_client->script.calls.isEmpty());
}

TEST_F(TradingTotalsTest, OthersAreAskedAboutMembershipAndNothingIsRequested)
{
    open(false);
    // For a non-member, both buttons show the membership prompt and send no request. With the
    // answer set to yes, the VIP page is opened once across the two prompts.
    MessageBox::setNextAnswer(true);
    m_client->click(u"button_dayPH"_s);
    m_client->box(u"textBox_label"_s)->setText(u"600000"_s);
    m_client->click(u"BitBtn_gg"_s);
    EXPECT_TRUE(m_client->script.calls.isEmpty());
    ASSERT_EQ(MessageBox::shown().size(), 2);
    EXPECT_EQ(MessageBox::shown().first().caption, u"交易总量"_s);
    EXPECT_EQ(
        MessageBox::shown().first().text,
        u"交易总量可查询明沼用户的股票交易数量、交易金额等数据统计，可作为选股参考，仅限VIP用户使用，是否了解更多？"_s);
    EXPECT_EQ(UrlOpener::opened(), QStringList{m_client->client.config.vipPage});
}

TEST_F(TradingTotalsTest, TheSingleStockQueryChecksDatesAndCodeBeforeAsking)
{
    open(true);
    struct Case
    {
        const char *name;
        QDate from, to;
        QString code;
        QString status; // empty: the query is sent
    };
    // The dates are checked first, so a bad order is reported even when the code is good. The code
    // is trimmed before its length is tested, so " 60000 " counts five characters while " 600000 "
    // passes. A span of 32 days is refused, while 31 days and a single day are accepted.
    const Case cases[] = {
        {"start after end", QDate(2026, 12, 9), QDate(2026, 12, 8), u"600000"_s,
         u"日期设置错误，起始日期小于截至日期"_s},
        {"five characters", QDate(2026, 12, 1), QDate(2026, 12, 9), u"60000"_s, u"股票代码必须6位"_s},
        {"spaces around five", QDate(2026, 12, 1), QDate(2026, 12, 9), u" 60000 "_s, u"股票代码必须6位"_s},
        {"32 days", QDate(2026, 11, 7), QDate(2026, 12, 9), u"600000"_s, u"起、止日期跨度限定在31天"_s},
        {"31 days", QDate(2026, 11, 8), QDate(2026, 12, 9), u" 600000 "_s, QString()},
        {"one day", QDate(2026, 12, 9), QDate(2026, 12, 9), u"600000"_s, QString()},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        m_client->script.calls.clear();
        picker(u"DateTimePicker_gg0"_s)->setDate(c.from);
        picker(u"DateTimePicker_gg1"_s)->setDate(c.to);
        m_client->box(u"textBox_label"_s)->setText(c.code);
        m_client->click(u"BitBtn_gg"_s);
        if (c.status.isEmpty()) {
            EXPECT_EQ(m_client->script.calls, QStringList{u"GuPiaoPanDian_queryOne20090606"_s});
            // Dates are sent as year/month/day without leading zeros, and the code goes out
            // trimmed.
            EXPECT_EQ(m_client->script.lastArguments(u"GuPiaoPanDian_queryOne20090606"_s),
                      (QStringList{c.from.toString(u"yyyy/M/d"_s), c.to.toString(u"yyyy/M/d"_s), u"600000"_s}));
            EXPECT_EQ(status(), u"个股交易记录...完成。"_s);
            EXPECT_EQ(m_pane->view(), TFrameVIPUser::OneStock);
        } else {
            EXPECT_TRUE(m_client->script.calls.isEmpty());
            EXPECT_EQ(status(), c.status);
        }
        EXPECT_TRUE(m_client->widget<QPushButton>(u"BitBtn_gg"_s)->isEnabled());
    }
}

TEST_F(TradingTotalsTest, TheDayRankingListsTheTradedStocks)
{
    open(true);
    const QString account = QString::number(m_client->client.operatorInfo.accounts.last().accountID);
    for (const QString &code : {u"600000"_s, u"600004"_s}) {
        // Each code is pinned at 1.0 and bought in 200 shares directly through the service. This
        // gives the day ranking real trades on the pinned day.
        pin(code, 1.0);
        ASSERT_TRUE(m_client->direct->DOBuyNow_vip(code, u""_s, u"0"_s, u"200"_s, account, m_user, u"0"_s,
                                                   u"实时买入"_s, u"1"_s, u"0"_s));
    }
    picker(u"DateTimePicker_dayPH"_s)->setDate(QDate(2026, 12, 9));
    m_client->widget<QRadioButton>(u"RadioButton8"_s)->setChecked(true); // "交易金额"
    m_client->widget<QSpinBox>(u"Edit1"_s)->setValue(5);
    m_client->click(u"button_dayPH"_s);

    EXPECT_EQ(status(), u"股票日交易排行...完成。"_s);
    // The ranking date goes out without leading zeros. It is followed by 7 for RadioButton8 and
    // the spin box's 5.
    EXPECT_EQ(m_client->script.lastArguments(u"GuPiaoPanDian_DayPH20090606"_s),
              (QStringList{u"2026/12/9"_s, u"7"_s, u"5"_s}));
    EXPECT_EQ(m_pane->view(), TFrameVIPUser::DayRanking);
    // The day ranking has no date column, so it has 23 columns, and column 12 is the first buying
    // cell, the quantity bought.
    EXPECT_EQ(list()->columnCount(), 23);
    QStringList codes;
    for (int i = 0; i < list()->topLevelItemCount(); ++i) {
        codes << list()->topLevelItem(i)->text(0);
        EXPECT_EQ(list()->topLevelItem(i)->text(12).toInt() % 200, 0) << "bought in lots of 200";
    }
    EXPECT_TRUE(codes.contains(u"600000"_s) && codes.contains(u"600004"_s)) << codes.join(u',').toStdString();

    // The code and name cells open the stock's quotes page.
    QTreeWidgetItem *first = list()->topLevelItem(0);
    // A press 100 pixels into the first row lands on its code or name cell. It opens the quotes
    // page for that row's code.
    QTest::mousePress(list()->viewport(), Qt::LeftButton, {}, list()->visualItemRect(first).topLeft() + QPoint(100, 3));
    EXPECT_EQ(UrlOpener::opened(), QStringList{m_client->client.config.quotesPageBase + first->text(0)});
}

TEST_F(TradingTotalsTest, FailedQueriesEmptyTheListAndEnableTheButtonAgain)
{
    open(true);
    m_client->script.answers[u"GuPiaoPanDian_DayPH20090606"_s] =
        NS_service::ArrayOfJiaoYiLiuShuiInfo_pandian20090606{record(u"1"_s), record(u"1"_s)};
    m_client->click(u"button_dayPH"_s);
    ASSERT_EQ(list()->topLevelItemCount(), 2);
    m_client->script.answers.clear();

    for (const bool transport : {false, true}) {
        m_client->script.failures[u"GuPiaoPanDian_DayPH20090606"_s] = transport;
        m_client->click(u"button_dayPH"_s);
        // false stands for an empty answer and shows the no-data text, and true stands for a
        // transport failure and shows the network failure text. Either way the list is emptied,
        // keeps the 23 day-ranking columns, and the button is enabled again.
        EXPECT_EQ(status(), transport ? NS_service::networkFailureText() : u"没有盘点数据，只能查询今天以前的数据。"_s);
        EXPECT_EQ(list()->topLevelItemCount(), 0);
        EXPECT_EQ(list()->columnCount(), 23);
        EXPECT_TRUE(m_client->widget<QPushButton>(u"button_dayPH"_s)->isEnabled());
    }

    // An unreadable record ends the list there.
    m_client->script.failures.clear();
    m_client->script.answers[u"GuPiaoPanDian_DayPH20090606"_s] =
        NS_service::ArrayOfJiaoYiLiuShuiInfo_pandian20090606{record(u"1"_s), record(u"x"_s), record(u"1"_s)};
    m_client->click(u"button_dayPH"_s);
    // The second record's amount is no number, so only the first row is listed, and the third
    // record is dropped as well.
    EXPECT_EQ(list()->topLevelItemCount(), 1);

    // In the single-stock view the date comes first; its cell is no link, the code's is.
    m_client->script.answers[u"GuPiaoPanDian_queryOne20090606"_s] =
        NS_service::ArrayOfJiaoYiLiuShuiInfo_pandian20090606{record(u"1"_s)};
    m_client->box(u"textBox_label"_s)->setText(u"600000"_s);
    m_client->click(u"BitBtn_gg"_s);
    ASSERT_EQ(list()->topLevelItemCount(), 1);
    QTreeWidgetItem *day = list()->topLevelItem(0);
    EXPECT_EQ(day->text(0), u"2026-12-08"_s);
    EXPECT_EQ(day->text(1), u"600000"_s);
    const QPoint row = list()->visualItemRect(day).topLeft() + QPoint(0, 3);
    // A press 40 pixels in falls on the date cell and opens nothing. A press 120 pixels in falls
    // on the code cell and opens its quotes page.
    QTest::mousePress(list()->viewport(), Qt::LeftButton, {}, row + QPoint(40, 0));
    EXPECT_TRUE(UrlOpener::opened().isEmpty());
    QTest::mousePress(list()->viewport(), Qt::LeftButton, {}, row + QPoint(120, 0));
    EXPECT_EQ(UrlOpener::opened(), QStringList{m_client->client.config.quotesPageBase + u"600000"_s});
}

} // namespace
