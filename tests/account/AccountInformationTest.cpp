// The account information window: the figures of the detail list, the load chain (holdings, detail, the
// latest 30 trades or all of them), holdings valued like the holdings pane, the 30-second refresh guard, the
// recharge link and failed steps, against a real simserver (and a wrapped proxy where it cannot produce a row).
#include "AccountDetailRows.h"
#include "DialogHarness.h"
#include "GroupRegistry.h"
#include "MessageBox.h"
#include "ReportList.h"
#include "TfrmAccountInformation.h"
#include "UrlOpener.h"
#include "UserRegistry.h"

#include <QCheckBox>
#include <QLabel>
#include <QPushButton>
#include <QTimer>
#include <QTreeWidget>

#include <gtest/gtest.h>

using namespace Qt::StringLiterals;
using NS_service::AccountInfoDetail;
using NS_service::ChiGu_forAcoutInformationInfo4BCB;
using NS_service::TXSDecimal;

namespace {

const QColor Red(255, 0, 0);
const QColor DarkGreen(21, 111, 3);
const QColor Black(0, 0, 0);
const QString LogDone = u"获取账户交易流水记录...完成。"_s;

AccountInfoDetail fullDetail()
{
    AccountInfoDetail d;
    d.id = u"7"_s;
    d.shichangleibie = u"沪深A股"_s;
    for (TXSDecimal *figure :
         {&d.xianjinyue, &d.gupiaoshizhi, &d.gushishizhi, &d.dongjiezijin, &d.yingkuizonge, &d.zuotianshizhi,
          &d.jinrishouyi, &d.shangzhoushizhi, &d.jinzhoushouyi, &d.shangyueshizhi, &d.jinyueshouyi, &d.shangjishizhi,
          &d.jinjishouyi, &d.shangnianshizhi, &d.jinnianshouyi, &d.zongzichan, &d.gushishizhibeifen, &d.meicifeiyong}) {
        *figure = TXSDecimal(u"1.50"_s);
    }
    d.zongzichan = TXSDecimal(u"100123.45"_s);
    d.meicifeiyong = TXSDecimal(u"0.00"_s);
    d.jintianpaihang = 3;
    d.jifen = -12;
    d.fufeichakan = 1;
    d.kaihujine = 100000;
    d.kaihuriqi = NS_service::TXSDateTime(u"2026-12-08T00:00:00Z"_s);
    d.jinnianzhichu = 40;
    return d;
}

ChiGu_forAcoutInformationInfo4BCB holding(const QString &code, const QString &quantity, const QString &cost,
                                          const QString &price)
{
    ChiGu_forAcoutInformationInfo4BCB row;
    row.label = code;
    row.name = u"股票"_s + code;
    row.shengyushuliang = quantity;
    row.chengbenjia = cost;
    row.xianjia = price;
    return row;
}

NS_service::JiaoYiShiJianInfo fees()
{
    NS_service::JiaoYiShiJianInfo info;
    info.buy_shouxufei = TXSDecimal(u"0.003"_s);
    info.buy_shui = TXSDecimal(u"0.001"_s);
    info.sell_shouxufei = TXSDecimal(u"0.001"_s);
    info.sell_shui = TXSDecimal(u"0.001"_s);
    return info;
}

QStringList column(QTreeWidget *list, int column)
{
    QStringList cells;
    for (int i = 0; i < list->topLevelItemCount(); ++i) {
        cells << list->topLevelItem(i)->text(column);
    }
    return cells;
}

} // namespace

TEST(AccountDetailRowsTest, FiguresInOrderUntilOneTheServiceLeftOut)
{
    const AccountInfoDetail detail = fullDetail();
    const QList<AccountDetailRows::Row> rows = AccountDetailRows::rows(detail);
    // With every figure present the detail list has 44 rows, starting with the market type and
    // ending with this year's spending.
    ASSERT_EQ(rows.size(), 44);
    EXPECT_EQ(rows.first().caption, u"市场类别"_s);
    EXPECT_EQ(rows.last().caption, u"今年支出"_s);
    struct Case
    {
        QString caption, value;
    };
    // Each pair is a caption and the text `value` returns for it; the group name is unset in
    // fullDetail and comes back empty, and an unknown caption also gives an empty text rather than
    // failing.
    const Case cases[] = {
        {u"市场类别"_s, u"沪深A股"_s}, {u"团体名称"_s, u""_s},       {u"总资产"_s, u"100123.45"_s},
        {u"今天排行"_s, u"3"_s},       {u"积分"_s, u"-12"_s},        {u"付费查看"_s, u"1"_s},
        {u"每次费用"_s, u"0.00"_s},    {u"开户金额"_s, u"100000"_s}, {u"开户日期"_s, u"2026-12-08"_s},
        {u"今年支出"_s, u"40"_s},      {u"没有此项"_s, u""_s},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.caption.toStdString());
        EXPECT_EQ(AccountDetailRows::value(detail, c.caption), c.value);
    }

    // The opening day is the UTC date, whatever offset the text carries.
    AccountInfoDetail late = detail;
    // At 07:00 with a +08:00 offset the instant is 23:00 UTC on the day before, so the shown date
    // must be that earlier UTC day.
    late.kaihuriqi = NS_service::TXSDateTime(u"2026-12-09T07:00:00+08:00"_s);
    EXPECT_EQ(AccountDetailRows::value(late, u"开户日期"_s), u"2026-12-08"_s);

    // A decimal left out ends the list before it; a missing text is only empty.
    AccountInfoDetail partial = detail;
    // A default TXSDecimal counts as left out; the per-use fee is the 30th row, so the list stops
    // after the 29th.
    partial.meicifeiyong = TXSDecimal();
    // Resetting the market text keeps the list going: the first row stays, with an empty value.
    partial.shichangleibie.reset();
    const QList<AccountDetailRows::Row> shown = AccountDetailRows::rows(partial);
    ASSERT_EQ(shown.size(), 29);
    EXPECT_EQ(shown.first().value, u""_s);
    EXPECT_EQ(shown.last().caption, u"付费查看"_s);
    EXPECT_EQ(AccountDetailRows::value(partial, u"每次费用"_s), u""_s);
    AccountInfoDetail undated = detail;
    // A default date cuts the list the same way: the opening date is the 34th row, leaving 33.
    undated.kaihuriqi = NS_service::TXSDateTime();
    EXPECT_EQ(AccountDetailRows::rows(undated).size(), 33);
}

// Fixture for the account information window: a logged-in harness, a pointer into its operator
// info, and helpers that open the window and read its lists by object name.
class AccountInformationTest : public SimServerTest
{
protected:
    /// A new user looking at its own accounts.
    void logIn(bool vip = false)
    {
        // Each test adds its own user, so the accounts and trades of one test never reach another.
        m_user = addUser(u"zhxx"_s, u"secret1"_s, vip);
        m_harness = std::make_unique<DialogHarness<TfrmAccountInformation>>(*s_server, m_user, u"secret1"_s);
        // The pointer aims into the harness's client, so it must be reset whenever m_harness is
        // replaced.
        m_info = &m_harness->login.client.operatorInfo;
        // Fixed fees make the holdings valuation predictable: buying costs 0.003 + 0.001 = 0.004 a
        // share-yuan, selling 0.002.
        m_info->feeInfo = fees();
    }
    /// Opens the window on `accounts` of `owner` and waits for the first account's chain to end.
    TfrmAccountInformation &open(const QString &owner, const QList<NS_service::AccountInfo> &accounts,
                                 bool rechargeLink = false)
    {
        // Clearing first lets each test compare the exact sequence of service calls made by this
        // open.
        m_harness->script.calls.clear();
        // The first argument shows the window; the rest go to the dialog's constructor as the
        // recharge-link flag, the owner and the accounts.
        TfrmAccountInformation &dialog = m_harness->create(true, rechargeLink, owner, accounts);
        // The test counts the seconds itself.
        dialog.Timer1->stop();
        // The chain ends with the trade log, so waiting for its completion text with the busy
        // animation hidden means holdings and detail have finished too.
        EXPECT_TRUE(m_harness->waitForStatus(LogDone)) << m_harness->status().toStdString();
        return dialog;
    }
    QTreeWidget *list(const QString &name) { return m_harness->widget<QTreeWidget>(name); }
    QStringList &calls() { return m_harness->script.calls; }

    QString m_user;
    std::unique_ptr<DialogHarness<TfrmAccountInformation>> m_harness;
    Option::OperatorInfo *m_info = nullptr;
};

TEST_F(AccountInformationTest, AnotherUsersAccountsLoadHoldingsDetailAndTheLatestTradesInAChain)
{
    // The user to look at: a long and a short position on the VIP account, both priced 5% higher since.
    const QString owner = addUser(u"gaoshou"_s, u"secret1"_s, true);
    // The owner trades through its own proxy on the server, not through the scripted service, so
    // those trades are not in the recorded calls.
    auto ownerProxy = NS_service::GetServiceSoap(owner, s_server->url());
    const auto ownerLogin = ownerProxy->checkLoginNew201003(owner, u"secret1"_s);
    ASSERT_TRUE(ownerLogin && ownerLogin->acountList && ownerLogin->acountList->size() == 2);
    const QString vip = QString::number(ownerLogin->acountList->at(1).accountID);
    // Pinning fixes the quotes, so the short sale can take the current bid and the later 1.05 pin
    // raises both prices by exactly 5%.
    pin(u"600000"_s);
    pin(u"600004"_s);
    ASSERT_TRUE(ownerProxy->DOBuyNow_vip(u"600000"_s, u""_s, u"0"_s, u"300"_s, vip, owner, u"0"_s, u"实时买入"_s,
                                         u"1"_s, u"0"_s));
    const QString bid = ownerProxy->getHangQing_v3(u"600004"_s)->m_fBuyPrice->at(0).text();
    // Selling 1000 short at the bid leaves a holding with quantity -1000.
    ASSERT_TRUE(ownerProxy->DOmaikong(u"600004"_s, u""_s, bid, u"1000"_s, vip, owner, u"1"_s));
    pin(u"600000"_s, 1.05);
    pin(u"600004"_s, 1.05);

    logIn();
    // The server's own fee table replaces the fixed one, so the values shown match what the server
    // would charge.
    m_info->feeInfo = *m_harness->login.direct->getJiaoYiShiJianInfo();
    const QList<NS_service::AccountInfo> accounts = m_harness->login.direct->getAccountInfoList(owner);
    ASSERT_EQ(accounts.size(), 2);
    TfrmAccountInformation &dialog = open(owner, accounts);

    EXPECT_EQ(m_harness->widget<QLabel>(u"label_username"_s)->text(), u"登录名："_s + owner);
    EXPECT_EQ(column(list(u"listView_Account"_s), 0), (QStringList{u"免费账户"_s, u"VIP账户"_s}));
    EXPECT_EQ(column(list(u"listView_Account"_s), 1), (QStringList{u"普通账户"_s, u"VIP账户"_s}));
    // The free account has no holdings, so no quote is fetched: the chain is holdings, then
    // detail, then trade log.
    EXPECT_EQ(calls(), (QStringList{u"ChiGU_query_DataSet4BCB"_s, u"Accountquery_detail"_s,
                                    u"JiaoYiLiuShui_query_DataSet4BCB"_s}));
    const QString free = QString::number(accounts.at(0).accountID);
    // The second argument "true" asks for the latest trades only, because show-all is not ticked.
    EXPECT_EQ(m_harness->script.lastArguments(u"JiaoYiLiuShui_query_DataSet4BCB"_s), (QStringList{free, u"true"_s}));
    EXPECT_EQ(list(u"ListView_ChiGu"_s)->topLevelItemCount(), 0);
    QTreeWidget *detail = list(u"listView_AccountInfo"_s);
    ASSERT_EQ(detail->topLevelItemCount(), 44);
    EXPECT_EQ(detail->topLevelItem(32)->text(0), u"开户金额"_s);
    EXPECT_EQ(detail->topLevelItem(32)->text(1), u"100000"_s);
    // The opening date in row 33 is taken from the server record rather than from a fixed detail.
    EXPECT_EQ(detail->topLevelItem(33)->text(1), u"2026-12-09"_s);

    // The VIP account: the holdings are priced one by one, then the detail and the log follow.
    calls().clear();
    list(u"listView_Account"_s)->setCurrentItem(list(u"listView_Account"_s)->topLevelItem(1));
    ASSERT_TRUE(m_harness->waitForStatus(LogDone));
    // One quote call per holding comes between the holdings query and the detail, in holdings
    // order.
    EXPECT_EQ(calls(), (QStringList{u"ChiGU_query_DataSet4BCB"_s, u"getHangQing_CurJG"_s, u"getHangQing_CurJG"_s,
                                    u"Accountquery_detail"_s, u"JiaoYiLiuShui_query_DataSet4BCB"_s}));
    // Info0 tracks the account chosen last, here the VIP one.
    EXPECT_EQ(dialog.Info0().accountId, vip);
    QTreeWidget *holdings = list(u"ListView_ChiGu"_s);
    ASSERT_EQ(holdings->topLevelItemCount(), 2);
    const auto longRow = holdings->findItems(u"600000"_s, Qt::MatchExactly, 0);
    const auto shortRow = holdings->findItems(u"600004"_s, Qt::MatchExactly, 0);
    ASSERT_TRUE(longRow.size() == 1 && shortRow.size() == 1);
    // Column 2 shows the quantity with its sign, so a short position reads negative.
    EXPECT_EQ(shortRow.first()->text(2), u"-1000"_s);
    // Prices rose: the long position gains, the short one loses.
    EXPECT_EQ(dialog.holdingsList()->rowColour(longRow.first()), Red);
    // A short position loses when the price rises, so its row is coloured as a loss and its
    // column-8 profit is negative.
    EXPECT_EQ(dialog.holdingsList()->rowColour(shortRow.first()), DarkGreen);
    EXPECT_TRUE(shortRow.first()->text(8).trimmed().startsWith(u'-'));
    // The VIP account's opening amount is ten times the free account's 100000.
    EXPECT_EQ(list(u"listView_AccountInfo"_s)->topLevelItem(32)->text(1), u"1000000"_s);
    const QStringList loggedCodes = column(list(u"ListView_JiaoYiLiuShui"_s), 2);
    EXPECT_TRUE(loggedCodes.contains(u"600000"_s) && loggedCodes.contains(u"600004"_s))
        << loggedCodes.join(u' ').toStdString();
}

TEST_F(AccountInformationTest, HoldingsAreValuedAsTheHoldingsPaneValuesThem)
{
    logIn();
    // Scripted holdings replace the server's answer, since the server cannot produce rows with a
    // zero cost or these exact prices.
    m_harness->script.answers[u"ChiGU_query_DataSet4BCB"_s] = NS_service::ArrayOfChiGu_forAcoutInformationInfo4BCB{
        holding(u"600000"_s, u"100"_s, u"10"_s, u"11"_s),  // (1 - 0.002) x 11 - 10 = 0.978 a share
        holding(u"600010"_s, u"-100"_s, u"10"_s, u"9"_s),  // 10 - (1 + 0.004) x 9 = 0.964 a share owed
        holding(u"600016"_s, u"-100"_s, u"10"_s, u"11"_s), // 10 - 11.044: a loss
        holding(u"600009"_s, u"100"_s, u"0"_s, u"9"_s),    // no cost to divide by
    };
    // Failing every quote call with a service fault leaves each row at the price the holdings
    // query gave.
    m_harness->script.failures[u"getHangQing_CurJG"_s] = false;
    TfrmAccountInformation &dialog = open(m_user, m_info->accounts);
    QTreeWidget *holdings = list(u"ListView_ChiGu"_s);
    // Column 8 is the profit for the whole quantity: 0.978 × 100 = 97.8, shown with three decimals
    // and a leading space when positive; zero cost gives "-- ".
    EXPECT_EQ(column(holdings, 8), (QStringList{u" 97.800"_s, u" 96.400"_s, u"-104.400"_s, u"-- "_s}));
    // Column 9 is the profit as a percentage of cost: 0.978 / 10 = 9.78%, and -1.044 / 10 =
    // -10.44%.
    EXPECT_EQ(column(holdings, 9), (QStringList{u"  9.780"_s, u"  9.640"_s, u"-10.440"_s, u"-- "_s}));
    EXPECT_EQ(column(holdings, 7), (QStringList{u"11"_s, u"9"_s, u"11"_s, u"9"_s}));
    // Red marks a gain, dark green a loss and black a row that cannot be valued.
    const QColor expected[] = {Red, Red, DarkGreen, Black};
    for (int i = 0; i < 4; ++i) {
        EXPECT_EQ(dialog.holdingsList()->rowColour(holdings->topLevelItem(i)), expected[i]) << i;
    }
}

TEST_F(AccountInformationTest, RefreshingWaitsThirtySecondsFromTheLastClearingOfTheHoldings)
{
    logIn(true);
    TfrmAccountInformation &dialog = open(m_user, m_info->accounts);
    auto *refresh = m_harness->widget<QPushButton>(u"button_ChiGuRefresh"_s);
    const QString refused = u"对不起！30秒以内不可以重复刷新。"_s;

    // Opening the window counts as a clearing.
    calls().clear();
    // Twenty-nine ticks are one short of the 30 seconds counted from the load at opening, so the
    // next refresh is refused with a message and sends nothing.
    for (int second = 0; second < 29; ++second) {
        dialog.Timer1Timer();
    }
    refresh->click();
    EXPECT_EQ(PaneHarness<>::shownTexts(), QStringList{refused});
    EXPECT_TRUE(calls().isEmpty());

    // The 30th tick reaches the limit, so this refresh is let through.
    dialog.Timer1Timer();
    MessageBox::clearShown();
    refresh->click();
    EXPECT_TRUE(PaneHarness<>::shownTexts().isEmpty());
    // A refresh reloads only the holdings, not the detail or the trade log.
    EXPECT_EQ(calls(), QStringList{u"ChiGU_query_DataSet4BCB"_s});
    EXPECT_EQ(m_harness->status(), u"获取账户持股数据...完成。"_s);
    EXPECT_FALSE(m_harness->busy());
    EXPECT_TRUE(refresh->isEnabled());
    // The successful refresh cleared the holdings, so the count starts again at zero.
    EXPECT_EQ(dialog.secondsSinceHoldingsCleared(), 0);

    // The refresh cleared the list: the wait starts again. So does choosing an account.
    refresh->click();
    EXPECT_EQ(PaneHarness<>::shownTexts(), QStringList{refused});
    for (int second = 0; second < 40; ++second) {
        dialog.Timer1Timer();
    }
    // Choosing an account reloads the holdings, which resets the count even after 40 ticks.
    list(u"listView_Account"_s)->setCurrentItem(list(u"listView_Account"_s)->topLevelItem(1));
    ASSERT_TRUE(m_harness->waitForStatus(LogDone));
    MessageBox::clearShown();
    refresh->click();
    EXPECT_EQ(PaneHarness<>::shownTexts(), QStringList{refused});

    // Without a chosen account nothing is sent, past the wait too.
    list(u"listView_Account"_s)->clearSelection();
    for (int second = 0; second < 30; ++second) {
        dialog.Timer1Timer();
    }
    calls().clear();
    MessageBox::clearShown();
    refresh->click();
    EXPECT_EQ(m_harness->status(), u"请选择账户。"_s);
    EXPECT_FALSE(m_harness->busy());
    EXPECT_TRUE(calls().isEmpty());
    EXPECT_TRUE(PaneHarness<>::shownTexts().isEmpty());
}

TEST_F(AccountInformationTest, TheLatestThirtyTradesUnlessShowAllWasTickedAtTheAccountChoice)
{
    logIn(true);
    // 31 trades on the VIP account, one a buy of 100.
    const QString vip = QString::number(m_info->accounts.at(1).accountID);
    pin(u"600000"_s);
    // Thirty-one trades are one more than the default limit of 30, so the full log is told apart
    // by its count.
    for (int trade = 0; trade < 31; ++trade) {
        ASSERT_TRUE(m_harness->login.direct->DOBuyNow_vip(u"600000"_s, u""_s, u"0"_s, u"100"_s, vip, m_user, u"0"_s,
                                                          u"实时买入"_s, u"1"_s, u"0"_s));
    }
    TfrmAccountInformation &dialog = open(m_user, m_info->accounts);
    QTreeWidget *accounts = list(u"listView_Account"_s);
    QTreeWidget *log = list(u"ListView_JiaoYiLiuShui"_s);
    accounts->setCurrentItem(accounts->topLevelItem(1));
    ASSERT_TRUE(m_harness->waitForStatus(LogDone));
    EXPECT_EQ(m_harness->script.lastArguments(u"JiaoYiLiuShui_query_DataSet4BCB"_s), (QStringList{vip, u"true"_s}));
    EXPECT_EQ(log->topLevelItemCount(), 30);

    // Ticking alone loads nothing; the next account choice asks for everything.
    calls().clear();
    // Ticking the box sends nothing; the choice is read only when an account is chosen.
    m_harness->widget<QCheckBox>(u"checkBox_JiaoYiLiuShui_CheckALL"_s)->setChecked(true);
    EXPECT_TRUE(calls().isEmpty());
    // The account is chosen away and back because choosing the current account again would not
    // trigger a new load.
    accounts->setCurrentItem(accounts->topLevelItem(0));
    accounts->setCurrentItem(accounts->topLevelItem(1));
    ASSERT_TRUE(m_harness->waitForStatus(LogDone));
    // "false" lifts the limit, and the flag is kept in Info0 for that choice.
    EXPECT_EQ(m_harness->script.lastArguments(u"JiaoYiLiuShui_query_DataSet4BCB"_s), (QStringList{vip, u"false"_s}));
    EXPECT_TRUE(dialog.Info0().showAll);
    EXPECT_EQ(log->topLevelItemCount(), 31);
    // Column 4 holds each trade's quantity, 100 in all 31 rows.
    EXPECT_EQ(column(log, 4), QStringList(31, u"100"_s));
}

TEST_F(AccountInformationTest, TheRechargeLinkIsNeverShownInContestMode)
{
    logIn();
    struct Case
    {
        bool flag;
        qint32 contest;
        bool shown;
    };
    // The link shows only when the flag is set and the contest value is 0; any contest value hides
    // it even with the flag set.
    for (const Case c : {Case{true, 0, true}, Case{true, 1, false}, Case{false, 0, false}, Case{false, 1, false}}) {
        SCOPED_TRACE(testing::Message() << c.flag << " " << c.contest);
        m_info->dasai = c.contest;
        // Creating without showing sends no requests, and isHidden still reflects the explicit
        // hide or show.
        m_harness->create(false, c.flag, m_user, m_info->accounts);
        EXPECT_EQ(!m_harness->widget<QLabel>(u"StaticText4"_s)->isHidden(), c.shown);
        EXPECT_FALSE(m_harness->widget<QPushButton>(u"button_ChiGuRefresh"_s)->isHidden());
    }
    // Clicking the link still opens the payment page even on the last dialog, where the link is
    // hidden.
    m_harness->dialog->StaticText4Click();
    EXPECT_EQ(UrlOpener::opened(), QStringList{m_harness->login.client.config.paymentPage});
    // Not shown: nothing was loaded.
    EXPECT_TRUE(m_harness->script.calls.isEmpty());
}

TEST_F(AccountInformationTest, AFailedStepLeavesItsListEmptyAndTheChainGoesOn)
{
    logIn(true);
    ServiceScript &script = m_harness->script;
    // In the failures map false means a service fault and true a transport failure; the holdings
    // fault leaves that list empty without stopping the chain.
    script.failures[u"ChiGU_query_DataSet4BCB"_s] = false;
    AccountInfoDetail partial = fullDetail();
    // Leaving out the frozen funds, the sixth figure, cuts the detail list to the five rows before
    // it.
    partial.dongjiezijin = TXSDecimal();
    script.answers[u"Accountquery_detail"_s] = std::optional<AccountInfoDetail>(partial);
    TfrmAccountInformation &dialog = open(m_user, m_info->accounts);
    EXPECT_EQ(list(u"ListView_ChiGu"_s)->topLevelItemCount(), 0);
    EXPECT_EQ(column(list(u"listView_AccountInfo"_s), 0),
              (QStringList{u"市场类别"_s, u"团体名称"_s, u"现金余额"_s, u"股票市值"_s, u"股市市值"_s}));

    // The log's own failure is the last word; a detail the service does not have is a failure.
    script.failures[u"JiaoYiLiuShui_query_DataSet4BCB"_s] = true;
    // An empty optional means the service has no such detail, which counts as a failure and
    // empties the detail list.
    script.answers[u"Accountquery_detail"_s] = std::optional<AccountInfoDetail>();
    list(u"listView_Account"_s)->setCurrentItem(list(u"listView_Account"_s)->topLevelItem(1));
    // The log fails by transport, so no completion text appears; waiting for the busy animation to
    // go is the only end signal.
    ASSERT_TRUE(QTest::qWaitFor([&] { return !m_harness->busy(); }, 10000));
    // The status holds the last step's failure, the network text, not the earlier detail failure.
    EXPECT_TRUE(m_harness->status().startsWith(u"网络故障，请联系客服："_s)) << m_harness->status().toStdString();
    EXPECT_EQ(list(u"listView_AccountInfo"_s)->topLevelItemCount(), 0);
    EXPECT_EQ(list(u"ListView_JiaoYiLiuShui"_s)->topLevelItemCount(), 0);

    // A refresh shows its own outcome.
    for (int second = 0; second < 30; ++second) {
        dialog.Timer1Timer();
    }
    m_harness->widget<QPushButton>(u"button_ChiGuRefresh"_s)->click();
    EXPECT_EQ(m_harness->status(), u"获取账户持股数据...失败（或无数据）。"_s);
    EXPECT_TRUE(m_harness->widget<QPushButton>(u"button_ChiGuRefresh"_s)->isEnabled());
}

TEST_F(AccountInformationTest, AGroupsAdministratorReadsTheAccountsThatAppliedToTheGroup)
{
    // The member's free account applied to the group and is private; its VIP account is private and outside.
    const QString member = addUser(u"chengyuan"_s, u"secret1"_s, true);
    const QString admin = addUser(u"laoshi"_s, u"secret1"_s);
    const QString stranger = addUser(u"luren"_s, u"secret1"_s);
    sim::World &world = s_server->world();
    const qint64 adminId = world.db.read([&](sim::Transaction &tx) { return *sim::UserRegistry::userId(tx, admin); });
    // The group is created directly in the server's world with the administrator as owner, without
    // going through the service.
    const qint64 group =
        sim::GroupRegistry::create(world, adminId, u"一班"_s + admin, QDate(2026, 12, 1), QDate(2026, 12, 31));
    auto proxy = [&](const QString &name) {
        auto soap = NS_service::GetServiceSoap(name, s_server->url());
        EXPECT_EQ(soap->checkLoginNew201003(name, u"secret1"_s)->errCode, 0);
        return soap;
    };
    auto adminProxy = proxy(admin);
    auto strangerProxy = proxy(stranger);
    const QList<NS_service::AccountInfo> accounts = adminProxy->getAccountInfoList(member);
    ASSERT_EQ(accounts.size(), 2);
    const QString applied = QString::number(accounts.at(0).accountID);
    const QString outside = QString::number(accounts.at(1).accountID);
    // Making all the member's accounts private means only group membership can grant access;
    // group_pass = 1 admits the first account to the group.
    world.db.write([&](sim::Transaction &tx) {
        tx.prepare("UPDATE accounts SET is_public = 0 WHERE user_id = (SELECT id FROM users WHERE name = ?)")
            .bindAll(member)
            .run();
        tx.prepare("UPDATE accounts SET group_id = ?, group_pass = 1 WHERE id = ?").bindAll(group, applied).run();
    });

    // The administrator may read the admitted account's holdings and log, but not the account
    // outside the group.
    EXPECT_NO_THROW(adminProxy->ChiGU_query_DataSet4BCB(applied));
    EXPECT_NO_THROW(adminProxy->JiaoYiLiuShui_query_DataSet4BCB(applied, true));
    EXPECT_THROW(adminProxy->ChiGU_query_DataSet4BCB(outside), NS_service::ServiceFault);
    // A user with no link to the group is refused both reads.
    EXPECT_THROW(strangerProxy->ChiGU_query_DataSet4BCB(applied), NS_service::ServiceFault);
    EXPECT_THROW(strangerProxy->JiaoYiLiuShui_query_DataSet4BCB(applied, true), NS_service::ServiceFault);

    // The administrator's window on the member: the applied account loads, the other is refused.
    m_user = admin;
    // The harness is rebuilt for the administrator, so m_info must be pointed at the new client.
    m_harness = std::make_unique<DialogHarness<TfrmAccountInformation>>(*s_server, admin, u"secret1"_s);
    m_info = &m_harness->login.client.operatorInfo;
    TfrmAccountInformation &dialog = open(member, accounts);
    EXPECT_EQ(list(u"listView_AccountInfo"_s)->topLevelItemCount(), 44);
    list(u"listView_Account"_s)->setCurrentItem(list(u"listView_Account"_s)->topLevelItem(1));
    // The VIP account's holdings and log are refused; the log step runs last, so its failure is
    // what the status shows.
    EXPECT_EQ(m_harness->status(), u"获取账户交易流水记录...失败（或无数据）。"_s);
    Q_UNUSED(dialog);
}
