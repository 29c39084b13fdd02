// The holdings pane: the profit of long and short positions after the costs of closing them, the "-- "
// rule, row colours, sorting, the quotes-page link, failed and empty queries and the account of the pane's
// own box, against a real simserver (and a wrapped proxy where the server cannot produce a row).
#include "MessageBox.h"
#include "PaneHarness.h"
#include "ReportList.h"
#include "TFrameChiGu.h"
#include "UrlOpener.h"

#include <QComboBox>
#include <QHeaderView>
#include <QLabel>
#include <QTest>
#include <QTreeWidget>

#include <gtest/gtest.h>

#include <any>

using namespace Qt::StringLiterals;
using NS_service::ChiGu_forAcoutInformationInfo4BCB;
using NS_service::TXSDecimal;

namespace {

// Every status line this pane writes starts with this text, so expected statuses are built as
// Prefix plus the message.
const QString Prefix = u"→明沼模拟炒股操作提示:"_s;
// Row colours as ReportList reports them: Red for a positive profit, DarkGreen for a negative one,
// Black for a "-- " row.
const QColor Red(255, 0, 0);
const QColor DarkGreen(21, 111, 3);
const QColor Black(0, 0, 0);

// Builds a holding row with one cost used as the fill, cost and break-even price. The profit
// fields start as "server" so a check shows whether valuation replaced them.
ChiGu_forAcoutInformationInfo4BCB holding(const QString &code, const QString &quantity, const QString &cost,
                                          const QString &price)
{
    ChiGu_forAcoutInformationInfo4BCB row;
    row.label = code;
    row.name = u"股票"_s + code;
    row.shengyushuliang = quantity;
    row.kemaishuliang = u"0"_s;
    row.chengjiaojia = cost;
    row.chengbenjia = cost;
    row.baobenjia = cost;
    row.xianjia = price;
    row.zhiyingjia = u"0.00"_s;
    row.zhisunjia = u"0.00"_s;
    row.songgushu = u"0"_s;
    row.fenhongjine = u"0.00"_s;
    row.peigushu = u"0"_s;
    row.yinkui = u"server"_s;
    row.yinkuibili = u"server"_s;
    return row;
}

// Fixed fee rates: buying costs 0.003 + 0.001 = 0.004 of the price, selling 0.001 + 0.001 = 0.002.
// The worked numbers in the cases below rest on these.
NS_service::JiaoYiShiJianInfo fees()
{
    NS_service::JiaoYiShiJianInfo info;
    info.buy_shouxufei = TXSDecimal(u"0.003"_s);
    info.buy_shui = TXSDecimal(u"0.001"_s);
    info.sell_shouxufei = TXSDecimal(u"0.001"_s);
    info.sell_shui = TXSDecimal(u"0.001"_s);
    return info;
}

} // namespace

TEST(HoldingValueTest, ProfitAfterTheCostsOfClosingThePosition)
{
    // One valuation case: the input row, the current-price answer (nullopt for no answer at all),
    // and the expected price, profit and ratio texts.
    struct Case
    {
        const char *name;
        ChiGu_forAcoutInformationInfo4BCB row;
        std::optional<QString> priceAnswer;
        QString price, profit, ratio;
    };
    const Case cases[] = {
        // (1 - 0.002) x 11 - 10 = 0.978 a share.
        {"long", holding(u"600000"_s, u"100"_s, u"10"_s, u"10.90"_s), u"11"_s, u"11"_s, u" 97.800"_s, u"  9.780"_s},
        // Buying back costs 9 x (1 + 0.004): 10 - 9.036 = 0.964 a share, times the 100 shares owed.
        {"short", holding(u"600000"_s, u"-100"_s, u"10"_s, u"9.10"_s), u"9"_s, u"9"_s, u" 96.400"_s, u"  9.640"_s},
        {"short, price rose", holding(u"600000"_s, u"-200"_s, u"10"_s, u"0"_s), u"10.5"_s, u"10.5"_s, u"-108.400"_s,
         u" -5.420"_s},
        // No usable current price: the service's own price stands and is used.
        {"price 0", holding(u"600000"_s, u"100"_s, u"10"_s, u"9.50"_s), u"0"_s, u"9.50"_s, u"-51.900"_s, u" -5.190"_s},
        {"price unreadable", holding(u"600000"_s, u"100"_s, u"10"_s, u"9.50"_s), u"n/a"_s, u"9.50"_s, u"-51.900"_s,
         u" -5.190"_s},
        {"no answer", holding(u"600000"_s, u"100"_s, u"10"_s, u"9.50"_s), std::nullopt, u"9.50"_s, u"-51.900"_s,
         u" -5.190"_s},
        // Quantity 0 takes the short branch: nothing owed, so no profit, but the ratio stands.
        {"empty position", holding(u"600000"_s, u"0"_s, u"10"_s, u"9"_s), u"9"_s, u"9"_s, u"  0.000"_s, u"  9.640"_s},
        {"cost 0", holding(u"600000"_s, u"100"_s, u"0"_s, u"9"_s), u"9"_s, u"9"_s, u"-- "_s, u"-- "_s},
        {"no price anywhere", holding(u"600000"_s, u"100"_s, u"10"_s, u"-"_s), std::nullopt, u"-"_s, u"-- "_s,
         u"-- "_s},
        {"unreadable quantity", holding(u"600000"_s, u"lots"_s, u"10"_s, u"9"_s), u"9"_s, u"9"_s, u"-- "_s, u"-- "_s},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        // Copied so the const case table stays untouched while valueHolding rewrites the row in
        // place.
        ChiGu_forAcoutInformationInfo4BCB row = c.row;
        // Called statically, without a pane, so the formula is checked apart from any service.
        TFrameChiGu::valueHolding(row, c.priceAnswer, fees());
        EXPECT_EQ(row.xianjia, c.price);
        EXPECT_EQ(row.yinkui, c.profit);
        EXPECT_EQ(row.yinkuibili, c.ratio);
    }
}

// Drives a real TFrameChiGu through PaneHarness against the shared simserver, with the service
// calls recorded and scriptable.
class HoldingsTest : public SimServerTest
{
protected:
    void TearDown() override
    {
        // The harness was built on *s_server, so it is destroyed before the base teardown runs.
        m_client.reset();
        SimServerTest::TearDown();
    }

    /// A new user logged in; the pane will show its last account (the VIP one for a member).
    void logIn(bool vip)
    {
        m_user = addUser(u"chigu"_s, u"secret1"_s, vip);
        m_client = std::make_unique<PaneHarness<>>(*s_server, m_user, u"secret1"_s);
        m_info = &m_client->client.operatorInfo;
        m_direct = m_client->direct.get();
        ASSERT_FALSE(m_info->accounts.isEmpty());
        // The pane values rows with feeInfo, so the server's own rates are copied in here; the
        // test then recomputes with the same rates.
        m_info->feeInfo = *m_direct->getJiaoYiShiJianInfo();
        // The pane shows the last account, so trades and expected query arguments use that
        // account's ID.
        m_account = QString::number(m_info->accounts.last().accountID);
    }

    TFrameChiGu &open()
    {
        // Clears recorded calls so lastArguments and calls describe only this opening.
        m_client->script.calls.clear();
        // A fixed size gives the columns real widths, which header and cell clicks depend on.
        m_client->panel.resize(900, 300);
        m_pane = &m_client->open<TFrameChiGu>();
        // Waits up to five seconds for the status to leave "就绪", meaning the first load has
        // reported.
        EXPECT_TRUE(QTest::qWaitFor([this] { return status() != Prefix + u"就绪"_s; }, 5000));
        return *m_pane;
    }
    void closePane()
    {
        // Destroying the pane lets the next open build a fresh one with its own first load.
        m_client->pane.reset();
        m_pane = nullptr;
    }

    // Looked up on each call, so it always follows the current pane.
    QTreeWidget *list() { return m_pane->findChild<QTreeWidget *>(u"ListView_ChiGu"_s); }
    QString status() const { return m_client->status.text(); }
    /// Column `column` of every row, top to bottom.
    QStringList column(int column)
    {
        QStringList cells;
        for (int i = 0; i < list()->topLevelItemCount(); ++i) {
            cells << list()->topLevelItem(i)->text(column);
        }
        return cells;
    }
    QTreeWidgetItem *row(const QString &code)
    {
        // Matches the stock code exactly in column 0; yields nullptr when no row has it.
        const auto found = list()->findItems(code, Qt::MatchExactly, 0);
        return found.isEmpty() ? nullptr : found.first();
    }
    void clickHeader(int section)
    {
        QHeaderView *header = list()->header();
        // Clicks 5 pixels into the section, halfway down the header, as a user clicking the column
        // title.
        QTest::mouseClick(header->viewport(), Qt::LeftButton, {},
                          QPoint(header->sectionViewportPosition(section) + 5, header->height() / 2));
    }

    QString m_user;
    QString m_account;
    std::unique_ptr<PaneHarness<>> m_client;
    NS_service::ServiceSoap *m_direct = nullptr;
    Option::OperatorInfo *m_info = nullptr;
    TFrameChiGu *m_pane = nullptr;
};

TEST_F(HoldingsTest, RealLongAndShortPositionsAreValuedAtTheirClosingCost)
{
    logIn(true);
    pin(u"600000"_s, 1.0);
    pin(u"600004"_s, 1.0);
    // A real purchase of 300 shares on the account the pane shows.
    ASSERT_TRUE(m_direct->DOBuyNow_vip(u"600000"_s, u""_s, u"0"_s, u"300"_s, m_account, m_user, u"0"_s, u"实时买入"_s,
                                       u"1"_s, u"0"_s));
    // The short sale of 1000 is priced at the quote's first bid.
    const QString bid = m_direct->getHangQing_v3(u"600004"_s)->m_fBuyPrice->at(0).text();
    ASSERT_TRUE(m_direct->DOmaikong(u"600004"_s, u""_s, bid, u"1000"_s, m_account, m_user, u"1"_s));
    // The long one rises, the short one rises too: a gain and a loss.
    pin(u"600000"_s, 1.05);
    pin(u"600004"_s, 1.05);

    open();
    EXPECT_EQ(status(), Prefix + u"获取账户持股数据...完成。"_s);
    ASSERT_EQ(list()->topLevelItemCount(), 2);
    QTreeWidgetItem *longRow = row(u"600000"_s);
    QTreeWidgetItem *shortRow = row(u"600004"_s);
    ASSERT_TRUE(longRow && shortRow);
    EXPECT_EQ(longRow->text(2), u"300"_s);
    EXPECT_EQ(shortRow->text(2), u"-1000"_s);
    // Column 7 must be the server's current price, not the price in the holdings answer.
    EXPECT_EQ(longRow->text(7), m_direct->getHangQing_CurJG(u"600000"_s));
    EXPECT_EQ(shortRow->text(7), m_direct->getHangQing_CurJG(u"600004"_s));

    // Each figure follows from the row's own cost and price and the login's fee rates.
    const NS_service::JiaoYiShiJianInfo &rates = m_info->feeInfo;
    // Long: selling at the current price less sell fees, minus the cost, gives the profit per
    // share.
    const double longCost = longRow->text(5).toDouble();
    const double longNet =
        (1 - rates.sell_shouxufei.toDouble() - rates.sell_shui.toDouble()) * longRow->text(7).toDouble() - longCost;
    EXPECT_EQ(longRow->text(8), QString::asprintf("%7.3f", longNet * 300));
    EXPECT_EQ(longRow->text(9), QString::asprintf("%7.3f", longNet / longCost * 100));
    const double shortCost = shortRow->text(5).toDouble();
    // Short: the cost received minus buying back at the current price plus buy fees.
    const double shortNet =
        shortCost - (1 + rates.buy_shouxufei.toDouble() + rates.buy_shui.toDouble()) * shortRow->text(7).toDouble();
    // The price rose, so the short position must show a loss.
    EXPECT_LT(shortNet, 0);
    EXPECT_EQ(shortRow->text(8), QString::asprintf("%7.3f", shortNet * 1000));

    const ReportList *report = m_pane->reportList();
    EXPECT_EQ(report->rowColour(longRow), Red);
    EXPECT_EQ(report->rowColour(shortRow), DarkGreen);
}

TEST_F(HoldingsTest, RowsAreColouredSortedAndLinkToTheQuotesPage)
{
    logIn(false);
    // The scripted rows' hand-worked profits assume these rates, not the server's.
    m_info->feeInfo = fees();
    m_client->script.answers[u"ChiGU_query_DataSet4BCB"_s] = NS_service::ArrayOfChiGu_forAcoutInformationInfo4BCB{
        holding(u"600000"_s, u"100"_s, u"10"_s, u"11"_s),   // 97.800
        holding(u"600004"_s, u"200"_s, u"10"_s, u"9"_s),    // -203.600
        holding(u"600009"_s, u"0"_s, u"0"_s, u"9"_s),       // "-- "
        holding(u"600010"_s, u"-100"_s, u"10"_s, u"9"_s),   // 96.400
        holding(u"600011"_s, u"100"_s, u"10"_s, u"10.02"_s) // -0.004: 0.998 x 10.02 - 10 = -0.00004 a share
    };
    // The current-price requests fail: every row keeps the service's price.
    m_client->script.failures[u"getHangQing_CurJG"_s] = false;
    open();
    EXPECT_EQ(status(), Prefix + u"获取账户持股数据...完成。"_s);
    // Rows appear in the order of the answer.
    EXPECT_EQ(column(0), (QStringList{u"600000"_s, u"600004"_s, u"600009"_s, u"600010"_s, u"600011"_s}));
    // 600009 has cost 0, so its profit is "-- ".
    EXPECT_EQ(column(8), (QStringList{u" 97.800"_s, u"-203.600"_s, u"-- "_s, u" 96.400"_s, u" -0.004"_s}));

    const ReportList *report = m_pane->reportList();
    EXPECT_EQ(report->rowColour(row(u"600000"_s)), Red);
    EXPECT_EQ(report->rowColour(row(u"600004"_s)), DarkGreen);
    // The "-- " row has neither gain nor loss, so it stays black.
    EXPECT_EQ(report->rowColour(row(u"600009"_s)), Black);
    // The short 600010 shows a gain of 96.400, so it is red like a long gain.
    EXPECT_EQ(report->rowColour(row(u"600010"_s)), Red);

    // The first click on the profit column sorts it descending, the second ascending. ("-- " compares
    // equal to everything, which leaves no order to check, so the sort runs on the other rows.)
    auto rows = std::any_cast<NS_service::ArrayOfChiGu_forAcoutInformationInfo4BCB>(
        m_client->script.answers[u"ChiGU_query_DataSet4BCB"_s]);
    // Drops 600009, the "-- " row, from the scripted answer.
    rows.removeAt(2);
    m_client->script.answers[u"ChiGU_query_DataSet4BCB"_s] = rows;
    // Label50 refreshes, so the next query returns the four remaining rows.
    QTest::mouseClick(m_pane->findChild<QLabel *>(u"Label50"_s), Qt::LeftButton);
    ASSERT_EQ(list()->topLevelItemCount(), 4);
    clickHeader(8);
    // Descending: 97.800, 96.400, -0.004, -203.600.
    EXPECT_EQ(column(0), (QStringList{u"600000"_s, u"600010"_s, u"600011"_s, u"600004"_s}));
    clickHeader(8);
    EXPECT_EQ(column(0), (QStringList{u"600004"_s, u"600011"_s, u"600010"_s, u"600000"_s}));
    clickHeader(1);
    // A first click on the name column sorts it descending too, so 股票600011 leads.
    EXPECT_EQ(column(1).first(), u"股票600011"_s);

    // A left press on the code or the name opens the stock's quotes page; elsewhere, or another button,
    // nothing.
    QTreeWidget *view = list();
    QTreeWidgetItem *target = row(u"600010"_s);
    const QRect cell = view->visualItemRect(target);
    // Middle of the name column, the second column.
    const int nameX = view->columnWidth(0) + view->columnWidth(1) / 2;
    // Middle of the quantity column, the third column.
    const int quantityX = view->columnWidth(0) + view->columnWidth(1) + view->columnWidth(2) / 2;
    QTest::mouseClick(view->viewport(), Qt::RightButton, {}, QPoint(nameX, cell.center().y()));
    QTest::mouseClick(view->viewport(), Qt::LeftButton, {}, QPoint(quantityX, cell.center().y()));
    // Neither the right click on the name nor the left click on the quantity opened anything.
    EXPECT_TRUE(UrlOpener::opened().isEmpty());
    QTest::mouseClick(view->viewport(), Qt::LeftButton, {}, QPoint(nameX, cell.center().y()));
    EXPECT_EQ(UrlOpener::opened(), QStringList{m_client->client.config.quotesPageBase + u"600010"_s});
}

TEST_F(HoldingsTest, AFailedQueryLeavesTheListEmptyAndAnEmptyAnswerIsASuccess)
{
    logIn(false);
    struct Case
    {
        const char *name;
        std::optional<bool> failure;
        QString status;
    };
    // nullopt scripts no failure, so the server answers with the new user's empty holdings; false
    // and true script the two failure kinds.
    const Case cases[] = {
        {"empty", std::nullopt, u"获取账户持股数据...完成。"_s},
        {"fault", false, u"获取账户持股数据...失败（或无数据）。"_s},
        {"transport", true, NS_service::networkFailureText()},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        // A fresh script per case, so no earlier failure carries over.
        m_client->script = ServiceScript{};
        if (c.failure) {
            m_client->script.failures[u"ChiGU_query_DataSet4BCB"_s] = *c.failure;
        }
        open();
        EXPECT_EQ(status(), Prefix + c.status);
        EXPECT_EQ(list()->topLevelItemCount(), 0);
        // The pane's own holding list is also empty, not only the view.
        EXPECT_TRUE(m_pane->holdings().isEmpty());
        closePane();
    }
}

TEST_F(HoldingsTest, RefreshReloadsAndTheExpertsLinkOpensItsPage)
{
    logIn(false);
    open();
    // A new user holds nothing yet.
    ASSERT_EQ(list()->topLevelItemCount(), 0);
    ASSERT_TRUE(m_direct->DOBuyNow_vip(u"600000"_s, u""_s, u"0"_s, u"100"_s, m_account, m_user, u"0"_s, u"实时买入"_s,
                                       u"0"_s, u"0"_s));
    // The refresh must pick up the purchase made after the pane opened.
    QTest::mouseClick(m_pane->findChild<QLabel *>(u"Label50"_s), Qt::LeftButton);
    EXPECT_EQ(column(0), QStringList{u"600000"_s});

    QTest::mouseClick(m_pane->findChild<QLabel *>(u"Label2"_s), Qt::LeftButton);
    ASSERT_EQ(UrlOpener::opened().size(), 1);
    // Label2 opens one page under the configured web site.
    EXPECT_TRUE(UrlOpener::opened().first().startsWith(m_client->client.config.webSite));
}

TEST_F(HoldingsTest, RefreshQueriesTheAccountInThePanesOwnBox)
{
    logIn(true);
    // The VIP user has a free account first and the VIP account last.
    ASSERT_EQ(m_info->accounts.size(), 2);
    const QString freeAccount = QString::number(m_info->accounts.first().accountID);
    ASSERT_TRUE(m_direct->DOBuyNow_vip(u"600000"_s, u""_s, u"0"_s, u"100"_s, m_account, m_user, u"0"_s, u"实时买入"_s,
                                       u"1"_s, u"0"_s));
    open();
    auto *box = m_pane->findChild<QComboBox *>(u"ComboBox_accountName"_s);
    // The pane's box starts on the last account, index 1.
    ASSERT_EQ(box->currentIndex(), 1);
    EXPECT_EQ(m_client->script.lastArguments(u"ChiGU_query_DataSet4BCB"_s), QStringList{m_account});
    EXPECT_EQ(column(0), QStringList{u"600000"_s});

    // Another window makes the free account current; this pane's box still shows the VIP account.
    m_info->setCurrentAccountIndex(0);
    QTest::mouseClick(m_pane->findChild<QLabel *>(u"Label50"_s), Qt::LeftButton);
    // The refresh still queries the account in the pane's box.
    EXPECT_EQ(m_client->script.lastArguments(u"ChiGU_query_DataSet4BCB"_s), QStringList{m_account});
    EXPECT_EQ(column(0), QStringList{u"600000"_s});
    EXPECT_EQ(m_info->currentAccount.accountID, m_info->accounts.last().accountID);

    // Choosing the free account in the box shows it (it holds nothing) and keeps to it on refresh.
    box->setCurrentIndex(0);
    // setCurrentIndex does not emit activated, so the user's choice is signalled by hand.
    emit box->activated(0);
    EXPECT_EQ(m_client->script.lastArguments(u"ChiGU_query_DataSet4BCB"_s), QStringList{freeAccount});
    EXPECT_EQ(list()->topLevelItemCount(), 0);
    // Switching the shared account back does not move the box off the free account.
    m_info->setCurrentAccountIndex(1);
    QTest::mouseClick(m_pane->findChild<QLabel *>(u"Label50"_s), Qt::LeftButton);
    EXPECT_EQ(m_client->script.lastArguments(u"ChiGU_query_DataSet4BCB"_s), QStringList{freeAccount});
    EXPECT_EQ(list()->topLevelItemCount(), 0);
}
