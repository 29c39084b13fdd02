// The order-cancel pane against a real simserver: listing, the price shown per category, cancelling with
// the frozen cash and shares given back, a pre-order the market filled meanwhile, a refused cancel, failed
// and empty lists, and the account check before cancelling.
#include "MessageBox.h"
#include "PaneHarness.h"
#include "TFrameCheDan.h"

#include "Database.h"

#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTest>
#include <QTreeWidget>

#include <gtest/gtest.h>

using namespace Qt::StringLiterals;

namespace {

// Drives the cancel pane through PaneHarness against the simulation server. Each test seeds
// pre-orders with the harness's direct service client, opens the pane, clicks rows and the cancel
// button, and then checks four things: the status line, the message boxes shown, the service calls
// recorded in the script, and the account as the server reports it afterwards. SetUp creates the
// user, connects, and works out which account the pane will select before any order is placed, so
// seeded orders land in the listed account. The script's answers and failures make one named call
// refuse or fail while other calls still reach the server.
const QString Prefix = u"→明沼模拟炒股操作提示:"_s;
// The one stock every test trades. SetUp pins it and sellable() reads only the first holding,
// which relies on this being the only code bought.
const QString Stock = u"600000"_s;

class CheDanTest : public SimServerTest
{
protected:
    // The order matters: the base SetUp must run first because addUser and the harness use the
    // server it provides, and the account can only be resolved once the harness has logged in and
    // filled operatorInfo.
    void SetUp() override
    {
        SimServerTest::SetUp();
        m_user = addUser(u"chedan"_s, u"secret1"_s, vip());
        m_client = std::make_unique<PaneHarness<>>(*s_server, m_user, u"secret1"_s);
        m_info = &m_client->client.operatorInfo;
        // The account the pane will select: the last VIP account for members, else the first.
        const NS_service::AccountInfo &shown = m_info->accounts.at(vip() ? m_info->accounts.size() - 1 : 0);
        // Kept as text because every service call here takes the account id as a string.
        m_account = QString::number(shown.accountID);
        pin(Stock);
    }

    void TearDown() override
    {
        // The harness is destroyed before the base TearDown because it holds a reference to the
        // server; m_info points into it and dangles from here on.
        m_client.reset();
        SimServerTest::TearDown();
    }

    // CheDanVipTest overrides this, so the same SetUp both registers a member and resolves the
    // last account instead of the first.
    virtual bool vip() const { return false; }

    QString account() const { return m_account; }
    // The balance comes back as decimal text and the tests compare the strings, so before and
    // after must match digit for digit.
    QString cash() { return m_client->direct->getAccountValueByFieldName(account(), u"现金余额"_s, u"decimal"_s); }
    // Top ask level; buy pre-orders are placed below it and sell pre-orders above the top bid so
    // that they are listed as waiting rather than filled.
    double ask1() { return m_client->direct->getHangQing_v3(Stock)->m_fSellPrice->at(0).toDouble(); }
    double bid1() { return m_client->direct->getHangQing_v3(Stock)->m_fBuyPrice->at(0).toDouble(); }
    // Two fixed decimals, so 10.3 becomes "10.30". The same text is sent with the order and used
    // in the expected rows.
    static QString price(double value) { return QString::number(value, 'f', 2); }

    bool buyPre(double at, int quantity)
    {
        return m_client->direct->DOBuyPre(Stock, u""_s, price(at), QString::number(quantity), account(), m_user,
                                          u"0"_s);
    }
    /// Buys shares now and makes them sellable (as after a settled day).
    void ownShares(int quantity)
    {
        // A fatal assertion here returns only from this helper; the calling test carries on with
        // whatever state the buy left.
        ASSERT_TRUE(m_client->direct->DOBuyNow_vip(Stock, u""_s, u"0"_s, QString::number(quantity), account(), m_user,
                                                   u"0"_s, u"实时买入"_s, u"0"_s, u"0"_s));
        // Clears the flag on every holdings row in the database, not only this user's, so today's
        // purchase counts as sellable.
        s_server->world().db.write([](sim::Transaction &tx) { tx.exec("UPDATE holdings SET bought_today = 0"); });
    }
    int sellable()
    {
        const auto holdings = m_client->direct->ChiGu_getChiGuInfoLst_forSell(account());
        // Returns zero when nothing is held; otherwise the first row stands for Stock.
        return holdings.isEmpty() ? 0 : holdings.at(0).num_CanSell;
    }

    /// Opens the pane (which selects the account by the membership rule) and waits for its first list.
    TFrameCheDan &open()
    {
        TFrameCheDan &pane = m_client->open<TFrameCheDan>();
        // Waits up to five seconds for the pane's first list request. EXPECT rather than ASSERT
        // still returns the pane after a timeout. Calls are not cleared here, so a stale
        // MaiDan_getlist in the script would end the wait at once.
        EXPECT_TRUE(QTest::qWaitFor([this] { return m_client->script.calls.contains(u"MaiDan_getlist"_s); }, 5000));
        return pane;
    }

    template <class T> T *widget(const char *name) { return m_client->widget<T>(QString::fromLatin1(name)); }
    QString status() const { return m_client->status.text(); }
    QString text(const char *box) { return widget<QLineEdit>(box)->text(); }
    QTreeWidget *list() { return widget<QTreeWidget>("listView1"); }

    void clickRow(int row)
    {
        QTreeWidget *view = list();
        QTreeWidgetItem *item = view->topLevelItem(row);
        ASSERT_NE(item, nullptr);
        // Clicks the centre of the row on the viewport so selection goes through the view's own
        // mouse handling, as a user's click would.
        QTest::mouseClick(view->viewport(), Qt::LeftButton, {}, view->visualItemRect(item).center());
    }
    void clickCancel() { QTest::mouseClick(widget<QPushButton>("button_ok"), Qt::LeftButton); }
    // Texts of every message box shown since the last MessageBox::clearShown; this list is shared
    // across tests, not kept per pane.
    QStringList boxes() const { return PaneHarness<>::shownTexts(); }

    QString m_user;
    QString m_account;
    std::unique_ptr<PaneHarness<>> m_client;
    // Borrowed from the harness's client; valid only while m_client lives.
    Option::OperatorInfo *m_info = nullptr;
};

// Same tests and helpers, but the user is a member and the pane starts on the last of its
// accounts.
class CheDanVipTest : public CheDanTest
{
protected:
    bool vip() const override { return true; }
};

} // namespace

TEST_F(CheDanTest, ShowsEachCategorysPriceAndCancellingGivesBackFrozenCashAndShares)
{
    // Owning 300 shares lets the sell pre-order of 100 freeze shares, which drops sellable to 200
    // until it is cancelled.
    ownShares(300);
    const QString cashBefore = cash();
    const double buyAt = ask1() - 0.20;
    const double sellAt = bid1() + 0.30;
    ASSERT_TRUE(buyPre(buyAt, 200));
    ASSERT_TRUE(m_client->direct->DOSellPre(Stock, u""_s, price(sellAt), u"100"_s, account(), m_user, u"0"_s));
    // Placing the buy freezes cash, so the balance text must differ before the pane is even
    // opened.
    ASSERT_NE(cash(), cashBefore);
    ASSERT_EQ(sellable(), 200);

    open();
    EXPECT_EQ(status(), Prefix + u"就绪"_s);
    ASSERT_EQ(list()->topLevelItemCount(), 2);
    // The cancel button stays disabled until a row is chosen.
    EXPECT_FALSE(widget<QPushButton>("button_ok")->isEnabled());

    struct Row
    {
        QString category;
        QString price;
        QString quantity;
    };
    const Row rows[] = {{u"埋买"_s, price(buyAt), u"200"_s}, {u"埋卖"_s, price(sellAt), u"100"_s}};
    for (int i = 0; i < 2; ++i) {
        clickRow(i);
        EXPECT_EQ(list()->topLevelItem(i)->text(0), rows[i].category);
        EXPECT_EQ(list()->topLevelItem(i)->text(1), Stock);
        EXPECT_EQ(text("textBox1"), rows[i].category);
        EXPECT_EQ(text("textBox2"), Stock);
        // Compared as numbers because the box may format the price differently from price(), for
        // example with fewer decimals.
        EXPECT_EQ(text("textBox4").toDouble(), rows[i].price.toDouble()) << text("textBox4").toStdString();
        EXPECT_EQ(text("textBox5"), rows[i].quantity);
        // Choosing a row fetches a quote for its stock, so the status reports the quote and the
        // ask label leaves its dash.
        EXPECT_EQ(status(), Prefix + u"获取个股实时行情完成。"_s);
        EXPECT_NE(widget<QLabel>("label_sell1")->text(), u"-"_s);
        EXPECT_TRUE(widget<QPushButton>("button_ok")->isEnabled());
    }

    // Cancel both, the sell first (it is the chosen one).
    clickCancel();
    // One successful cancel reloads the list, empties the detail boxes, disables the button again
    // and gives back the 100 frozen shares.
    EXPECT_EQ(boxes(), QStringList{u"撤单成功。"_s});
    ASSERT_EQ(list()->topLevelItemCount(), 1);
    EXPECT_EQ(list()->topLevelItem(0)->text(0), u"埋买"_s);
    EXPECT_EQ(text("textBox1"), QString());
    EXPECT_FALSE(widget<QPushButton>("button_ok")->isEnabled());
    EXPECT_EQ(sellable(), 300);

    clickRow(0);
    clickCancel();
    EXPECT_EQ(list()->topLevelItemCount(), 0);
    EXPECT_EQ(status(), Prefix + u"就绪"_s);
    // Equal to the text read before both orders, so the buy's whole freeze came back.
    EXPECT_EQ(cash(), cashBefore);
    EXPECT_TRUE(m_client->direct->MaiDan_getlist(account()).isEmpty());
}

TEST_F(CheDanTest, APreOrderTheMarketFilledMeanwhileIsNotCancelled)
{
    // Only 0.05 below the ask, so a small drop in the pinned price is enough for the server to
    // fill it.
    const double buyAt = ask1() - 0.05;
    ASSERT_TRUE(buyPre(buyAt, 100));
    open();
    clickRow(0);

    // The price falls through the order's price; the server's market loop fills it.
    pin(Stock, 0.97);
    // The id of the first listed pre-order; value(0) yields a default entry if the list is already
    // empty.
    const QString id = QString::number(m_client->direct->MaiDan_getlist(account()).value(0).SourceID);
    ASSERT_TRUE(QTest::qWaitFor([&] { return !m_client->direct->MaiDan_IsWaitForDone(id); }, 5000));

    // Cleared so that the list below holds only what the cancel click triggers.
    m_client->script.calls.clear();
    clickCancel();
    EXPECT_EQ(status(), Prefix + u"埋单已经被处理，不能撤单..."_s);
    EXPECT_EQ(boxes(), QStringList{u"埋单已经被处理，不能撤单..."_s});
    // Only the check was made: no cancel request and no reload once the server says the order is
    // done.
    EXPECT_EQ(m_client->script.calls, QStringList{u"MaiDan_IsWaitForDone"_s});
    EXPECT_TRUE(widget<QPushButton>("button_ok")->isEnabled());
}

TEST_F(CheDanTest, ARefusedCancelIsAFailureAndKeepsThePreOrderChosen)
{
    ASSERT_TRUE(buyPre(ask1() - 0.20, 100));
    open();
    clickRow(0);
    // A scripted false answer makes the cancel request report refusal.
    m_client->script.answers[u"DOCheDan"_s] = false;
    m_client->script.calls.clear();
    clickCancel();
    EXPECT_EQ(status(), Prefix + u"操作失败"_s);
    EXPECT_EQ(boxes(), QStringList{u"操作失败"_s});
    // A refusal does not reload the list.
    EXPECT_EQ(m_client->script.calls, (QStringList{u"MaiDan_IsWaitForDone"_s, u"DOCheDan"_s})); // no reload
    EXPECT_TRUE(widget<QPushButton>("button_ok")->isEnabled());
    EXPECT_EQ(list()->topLevelItemCount(), 1);
    EXPECT_EQ(text("textBox1"), u"埋买"_s);
    // The pane's work state still holds row 0 as the chosen pre-order, which is what lets a second
    // click retry.
    EXPECT_EQ(static_cast<TFrameCheDan &>(*m_client->pane).work().chosen, 0);

    // The next try goes through.
    m_client->script.answers.clear();
    MessageBox::clearShown();
    clickCancel();
    EXPECT_EQ(boxes(), QStringList{u"撤单成功。"_s});
    EXPECT_EQ(list()->topLevelItemCount(), 0);
}

TEST_F(CheDanTest, AFailedCallKeepsThePreOrderChosenAndWaiting)
{
    const QString network = u"网络故障，请联系客服：400-600-8780"_s;
    const QString failed = u"操作失败"_s;
    struct Case
    {
        const char *name;
        QString operation;
        bool transport;
        QString status;
        QStringList boxes; // the check's failures are also told in a message box
    };
    // Three of the four cases show their status in a box too; a transport failure of the cancel
    // request itself shows only the status line.
    const Case cases[] = {
        {"check, transport", u"MaiDan_IsWaitForDone"_s, true, network, {network}},
        {"check, SOAP fault", u"MaiDan_IsWaitForDone"_s, false, failed, {failed}},
        {"cancel, transport", u"DOCheDan"_s, true, network, {}},
        {"cancel, SOAP fault", u"DOCheDan"_s, false, failed, {failed}},
    };
    ASSERT_TRUE(buyPre(ask1() - 0.20, 100));
    // Read after the order froze cash, so an unchanged balance in every case means nothing was
    // given back.
    const QString cashBefore = cash();
    open();
    clickRow(0);
    const QString quantity = text("textBox5");
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        MessageBox::clearShown();
        // Maps the operation to its failure kind: true for a transport failure, false for a SOAP
        // fault.
        m_client->script.failures = {{c.operation, c.transport}};
        m_client->script.calls.clear();
        clickCancel();
        // Exactly one attempt per click: a failure is not retried.
        EXPECT_EQ(m_client->script.calls.count(c.operation), 1);
        EXPECT_FALSE(m_client->script.calls.contains(u"MaiDan_getlist"_s)) << "no reload";
        EXPECT_EQ(status(), Prefix + c.status);
        EXPECT_EQ(boxes(), c.boxes);
        // The pre-order stays chosen, shown and ready to be tried again.
        EXPECT_EQ(list()->topLevelItemCount(), 1);
        EXPECT_EQ(static_cast<TFrameCheDan &>(*m_client->pane).work().chosen, 0);
        EXPECT_EQ(text("textBox1"), u"埋买"_s);
        EXPECT_EQ(text("textBox2"), Stock);
        EXPECT_EQ(text("textBox5"), quantity);
        EXPECT_TRUE(widget<QPushButton>("button_ok")->isEnabled());
        // The server still lists the order, so the failure left it waiting.
        EXPECT_EQ(m_client->direct->MaiDan_getlist(account()).size(), 1);
        EXPECT_EQ(cash(), cashBefore);
    }
}

TEST_F(CheDanTest, AFailedListIsAFailureAndAnEmptyOneASuccess)
{
    struct Case
    {
        const char *name;
        std::optional<bool> failure; // transport, fault, or a real (empty) answer
        QString status;
    };
    const Case cases[] = {
        {"empty", std::nullopt, u"就绪"_s},
        {"fault", false, u"获取账户埋单数据...失败。"_s},
        {"transport", true, NS_service::networkFailureText()},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        // A fresh script per case, so one case's failure and recorded calls cannot leak into the
        // next open's wait or checks.
        m_client->script = ServiceScript{};
        if (c.failure) {
            m_client->script.failures[u"MaiDan_getlist"_s] = *c.failure;
        }
        open();
        EXPECT_EQ(status(), Prefix + c.status);
        EXPECT_EQ(list()->topLevelItemCount(), 0);
        EXPECT_FALSE(widget<QPushButton>("button_ok")->isEnabled());
        // None of the three list outcomes shows a message box; failures appear only in the status.
        EXPECT_TRUE(MessageBox::shown().isEmpty());
        // Dropping the pane lets the next case open a new one that makes its own first request.
        m_client->pane.reset();
    }
}

TEST_F(CheDanVipTest, CancellingReloadsInsteadWhenAnotherWindowChangedTheAccount)
{
    // A member gets two accounts, and the pane starts on the second.
    ASSERT_EQ(m_info->accounts.size(), 2);
    open();
    ASSERT_EQ(widget<QComboBox>("ComboBox_accountName")->currentIndex(), 1); // the VIP account
    // Placed after the pane loaded, so the list only shows it after the reload triggered below.
    ASSERT_TRUE(buyPre(ask1() - 0.20, 100));
    widget<QComboBox>("ComboBox_accountName")->activated(1); // reload the list
    ASSERT_EQ(list()->topLevelItemCount(), 1);
    clickRow(0);

    // Stands for another window switching the shared current account.
    ASSERT_TRUE(m_info->setCurrentAccountIndex(0));
    m_client->script.calls.clear();
    clickCancel();
    // The cancel neither checks nor cancels; it only reloads the list.
    EXPECT_EQ(m_client->script.calls, QStringList{u"MaiDan_getlist"_s});
    // The reload puts the current account back on the one the pane shows.
    EXPECT_EQ(m_info->currentAccount.accountID, m_info->accounts.at(1).accountID);
    EXPECT_EQ(list()->topLevelItemCount(), 1);
    EXPECT_FALSE(widget<QPushButton>("button_ok")->isEnabled());
    // The pre-order survived on the server.
    EXPECT_EQ(m_client->direct->MaiDan_getlist(account()).size(), 1);
    EXPECT_TRUE(MessageBox::shown().isEmpty());
}
