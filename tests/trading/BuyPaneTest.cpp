// The buying order panes against a real simserver: real-time buy (FrameBuy) and pre-order buy
// (FrameBuypre). A forwarding proxy records what the pane sent and replaces single answers the real server
// cannot give (a refused order, a damaged quote, a failing call).
#include "AppContext.h"
#include "MessageBox.h"
#include "PaneHarness.h"
#include "ServiceSettings.h"
#include "ServiceSoap.h"
#include "SimServerFixture.h"
#include "TFrameBuy.h"
#include "TFrameBuypre.h"
#include "UrlOpener.h"

#include <QComboBox>
#include <QCoreApplication>
#include <QInputMethodEvent>
#include <QLabel>
#include <QLineEdit>
#include <QLocale>
#include <QPushButton>
#include <QTest>

#include <gtest/gtest.h>

#include <cmath>
#include <map>

using namespace Qt::StringLiterals;
using NS_service::STRUCTExV3;

namespace {

const QString Prefix = u"→明沼模拟炒股操作提示:"_s;
// The recharge question is counted among the Question boxes to tell whether a refusal offered a
// recharge.
const QString RechargeQuestion = u"资金不足，你需要马上进行充值？"_s;
// The status texts after the cash and the quote fetches finish; tests compare against them to know
// a step completed.
const QString CashDone = u"获取账户现金余额完成。"_s;
const QString QuoteDone = u"获取个股实时行情完成。"_s;

/// The buy panes' view of the script: the orders and code checks sent, refused orders and a damaged quote.
struct Script : ServiceScript
{
    /// Changes the server's quote before the pane sees it.
    std::function<void(STRUCTExV3 &)> editQuote;

    // One argument list per recorded call, in call order; an order's arguments begin with code,
    // name, price, quantity and account id.
    QList<QStringList> buyNow() const { return argumentsOf(u"DOBuyNow_vip"_s); }
    QList<QStringList> buyPre() const { return argumentsOf(u"DOBuyPre"_s); }
    /// The codes Buy_Check was asked about.
    QStringList checkedCodes() const
    {
        QStringList codes;
        for (const QStringList &arguments : argumentsOf(u"Buy_Check"_s)) {
            // value(1) gives an empty string if a recorded call has fewer than two arguments.
            codes << arguments.value(1);
        }
        return codes;
    }
    /// Both order operations answer `answer` instead of asking the server; none asks the server again.
    void answerOrders(std::optional<bool> answer)
    {
        // Both operations are set or cleared together, so a test cannot leave one of them scripted
        // while changing the other.
        for (const QString &operation : {u"DOBuyNow_vip"_s, u"DOBuyPre"_s}) {
            if (answer) {
                answers[operation] = *answer;
            } else {
                answers.erase(operation);
            }
        }
    }
};

/// The scripted proxy, with the script's edit applied to every quote.
class QuoteEditingService : public ScriptedService
{
public:
    // The same Script is given to the base and kept here by reference, so it must outlive the
    // service.
    QuoteEditingService(std::unique_ptr<NS_service::ServiceSoap> inner, Script &script)
        : ScriptedService(std::move(inner), script), m_edits(script)
    {}

    std::optional<STRUCTExV3> getHangQing_v3(const QString &label) override
    {
        // The base runs first, so a scripted failure yields no quote and nothing is edited; only a
        // quote that arrived is changed.
        std::optional<STRUCTExV3> quote = ScriptedService::getHangQing_v3(label);
        if (quote && m_edits.editQuote) {
            m_edits.editQuote(*quote);
        }
        return quote;
    }

private:
    Script &m_edits;
};

// Shifts each character by a fixed offset into the full-width block, e.g. '9' (0x39) becomes
// U+FF19; the callers pass only digits, letters and '.', which lie from '!' upward.
QString fullWidth(const QString &ascii)
{
    QString out;
    for (QChar c : ascii) {
        out += QChar(c.unicode() - 0x21 + 0xFF01);
    }
    return out;
}

// The MessageBox record keeps what was shown, in order, until clearShown, so tests clear it before
// counting boxes of one kind.
QStringList shownTexts(MessageBox::Kind kind)
{
    QStringList texts;
    for (const MessageBox::Shown &shown : MessageBox::shown()) {
        if (shown.kind == kind) {
            texts << shown.text;
        }
    }
    return texts;
}

/// One logged-in user with one order pane in a panel of its own.
class Harness : public PaneHarness<Script>
{
public:
    // newUser runs before the base is built, so each harness logs in as a new user with its own
    // accounts and cash instead of one another test changed.
    Harness(SimServerFixture &server, bool vip = false)
        : PaneHarness<Script>(server, newUser(server, vip), u"secret123"_s), m_server(server)
    {
        Option::OperatorInfo &info = client.operatorInfo;
        // The rates the client computes with; the server charges the same (see the suite's set-up).
        info.feeInfo.buy_shouxufei = NS_service::TXSDecimal(u"0.003"_s);
        info.feeInfo.buy_shui = NS_service::TXSDecimal(u"0"_s);
        // Every service the client creates is wrapped in the quote-editing proxy; the lambda
        // captures this, so the harness must outlive the client.
        wrap = [this](std::unique_ptr<NS_service::ServiceSoap> inner) -> std::unique_ptr<NS_service::ServiceSoap> {
            return std::make_unique<QuoteEditingService>(std::move(inner), script);
        };
        panel.resize(700, 260);
    }

    static QString newUser(SimServerFixture &server, bool vip)
    {
        // The counter makes user names unique within the test process, because users added to the
        // shared server persist across tests of the suite.
        static int users = 0;
        const QString name = u"买家%1"_s.arg(++users);
        server.addUser(name, u"secret123"_s, vip);
        return name;
    }

    template <class Pane> Pane &open()
    {
        Pane &opened = PaneHarness<Script>::open<Pane>();
        // Focus changes and key clicks only take effect in an active window, so the panel is
        // activated before anything is typed.
        panel.activateWindow();
        EXPECT_TRUE(QTest::qWaitForWindowActive(&panel));
        // The first start runs from the pane's timer.
        EXPECT_TRUE(QTest::qWaitFor([this] { return observer.closes > 0 || shown() != u"就绪"_s; }, 5000));
        return opened;
    }

    qint64 accountId() const { return client.operatorInfo.currentAccount.accountID; }

    // Writes the database directly in fen, e.g. 1'000'000 fen shows as 10000.00; the pane learns
    // of it only at its next cash fetch.
    void setCash(qint64 fen)
    {
        const qint64 id = accountId();
        m_server.world().db.write([&](sim::Transaction &tx) {
            tx.prepare("UPDATE accounts SET cash = ? WHERE id = ?").bindAll(fen, id).run();
        });
    }

    template <class T> T *widget(const char *name) const
    {
        return PaneHarness<Script>::widget<T>(QString::fromLatin1(name));
    }
    QLineEdit *edit(const char *name) const { return widget<QLineEdit>(name); }
    QString text(const char *name) const { return edit(name)->text(); }
    QPushButton *okButton() const { return widget<QPushButton>("button_ok"); }

    /// The status line without its prefix.
    QString shown() const { return statusText(); }

    /// Types into a box and presses Enter, which moves on to the next box and so leaves this one.
    void typeAndEnter(const char *name, const QString &typed)
    {
        type(name, typed);
        QTest::keyClick(edit(name), Qt::Key_Return);
    }
    /// ASCII is typed key by key; anything else arrives as a Chinese input method commits it.
    void type(const char *name, const QString &typed)
    {
        // Clearing first makes the typed text replace the box's contents rather than add to them.
        QLineEdit *box = edit(name);
        box->setFocus(Qt::OtherFocusReason);
        box->clear();
        for (QChar c : typed) {
            // QTest::keyClick takes a char, so only ASCII can be typed as keys; other characters
            // are committed one by one through input method events.
            if (c.unicode() < 128) {
                QTest::keyClick(box, char(c.unicode()));
            } else {
                QInputMethodEvent commit;
                commit.setCommitString(QString(c));
                QCoreApplication::sendEvent(box, &commit);
            }
        }
    }
    /// Clicks "确定买入"; the button takes the focus first, so the box being left runs its rules.
    void confirm()
    {
        okButton()->setFocus(Qt::MouseFocusReason);
        QTest::mouseClick(okButton(), Qt::LeftButton);
    }

    QList<NS_service::CheDanInfo> preOrders()
    {
        // Asks the server directly for the account's waiting pre-orders, bypassing the pane and
        // the script, to show an order was actually stored.
        return NS_service::GetServiceSoap(client.operatorInfo.loginName)->MaiDan_getlist(QString::number(accountId()));
    }

    // Kept for setCash, which must reach the server's database.
    SimServerFixture &m_server;
};

class BuyPaneTest : public SimServerTest
{
protected:
    static void SetUpTestSuite()
    {
        // The base starts the shared server before its configuration and the stock search can use
        // it.
        SimServerTest::SetUpTestSuite();
        // The server's buy commission and tax match the rates each Harness gives the client.
        s_server->world().config.buyCommission = u"0.003"_s;
        s_server->world().config.buyTax = u"0"_s;
        // Found once per suite; SetUp fails each test with a message if no such stock exists,
        // instead of letting every test misbehave.
        s_stock = findStock();
    }

    void SetUp() override
    {
        ASSERT_FALSE(s_stock.isEmpty()) << "no stock near 10.00 whose ask can be pinned";
        SimServerTest::SetUp();
    }

    /// Pins the stock so that its best ask is exactly `fen`.
    static bool pinAsk(const QString &code, qint64 fen)
    {
        // The best ask is derived from the last price, so a last price equal to fen and then one
        // fen lower are tried; on success the override stays in place.
        sim::World &world = s_server->world();
        for (const qint64 last : {fen, fen - 1}) {
            world.market.setOverride(code, {last, false, false, false});
            const std::optional<sim::Quote> quote = world.market.quote(code, world.clock.now());
            if (quote && quote->askPriceFen[0] == fen) {
                return true;
            }
        }
        return false;
    }

    /// A stock with a previous close near 10.00 whose ask can be pinned at 10.00.
    static QString findStock()
    {
        sim::World &world = s_server->world();
        for (const sim::Quote &quote : world.market.quotes(world.clock.now())) {
            // Suspended stocks, previous closes outside 9.60 to 10.40 and codes not starting with
            // a digit are skipped.
            if (quote.suspended || quote.prevCloseFen < 960 || quote.prevCloseFen > 1040 ||
                !quote.code.front().isDigit()) {
                continue;
            }
            if (pinAsk(quote.code, 1000)) {
                // The overrides are cleared so that each test starts from the market's own prices
                // and pins the ask itself.
                world.market.clearOverrides();
                return quote.code;
            }
        }
        return QString();
    }

    // Reads the market at the simulated clock's current time, so it sees the same overrides the
    // pane sees.
    static std::optional<sim::Quote> marketQuote(const QString &code)
    {
        return s_server->world().market.quote(code, s_server->world().clock.now());
    }

    static inline QString s_stock;
};

} // namespace

// The largest buyable quantity: cash over the price with fees, truncated to whole lots; figures that cannot
// give a quantity give none rather than an infinite or negative one.
TEST(MaxBuyableTest, WholeLotsOfWhatTheCashBuys)
{
    struct Case
    {
        const char *name;
        double cash, price, commission, tax;
        std::optional<qint32> maximum;
    };
    const double nan = std::nan("");
    // For example 10000 / (10.00 x 1.003) = 997.0 truncates to 900; 1002.99 gives 99.9, no whole
    // lot; zero cash gives a quantity of 0, while a zero, negative or NaN figure or 1e17 shares
    // beyond 32 bits gives no quantity.
    const Case cases[] = {
        {"10000 / 10.03 = 997", 10000, 10.00, 0.003, 0, 900},
        {"tax counts like commission", 10000, 10.00, 0.0015, 0.0015, 900},
        {"exactly one lot", 1003, 10.00, 0.003, 0, 100},
        {"a fen short of one lot", 1002.99, 10.00, 0.003, 0, 0},
        {"pre-order price 9.50", 10000, 9.50, 0.003, 0, 1000},
        {"no cash", 0, 10.00, 0.003, 0, 0},
        {"zero ask", 10000, 0, 0.003, 0, std::nullopt},
        {"negative price", 10000, -1, 0.003, 0, std::nullopt},
        {"unreadable cash", nan, 10.00, 0.003, 0, std::nullopt},
        {"beyond 32 bits", 1e15, 0.01, 0, 0, std::nullopt},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(TFrameOrderBase::maxBuyable(c.cash, c.price, c.commission, c.tax), c.maximum);
    }
}

TEST_F(BuyPaneTest, QuoteShowsTheMaximumAndABuyGoesThroughAndRefreshesTheCash)
{
    Harness h(*s_server);
    // 1'000'000 fen is 10000.00, which at an ask of 10.00 with 0.3% commission buys at most 900
    // shares.
    h.setCash(1'000'000);
    TFrameBuy &pane = h.open<TFrameBuy>();
    EXPECT_EQ(pane.objectName(), u"FrameBuy"_s);
    EXPECT_EQ(h.shown(), CashDone);
    EXPECT_EQ(h.widget<QLabel>("Label_ye")->text(), u"10000.00"_s);

    ASSERT_TRUE(pinAsk(s_stock, 1000));
    h.typeAndEnter("textBox_label", s_stock);
    EXPECT_EQ(h.shown(), QuoteDone);
    EXPECT_EQ(h.text("textBox_price"), u"10.00"_s);
    EXPECT_EQ(h.text("textBox_num0"), u"900"_s);
    const QString name = marketQuote(s_stock)->name;
    EXPECT_EQ(h.text("textBox_name"), name);
    EXPECT_NE(h.widget<QLabel>("label_sell1")->text(), u"-"_s);
    EXPECT_TRUE(h.okButton()->isEnabled());

    h.type("textBox_num1", u"900"_s);
    h.confirm();
    const QString success = name + u" "_s + s_stock + u": 以10.00价格买入900股，交易成功。"_s;
    EXPECT_EQ(shownTexts(MessageBox::Kind::Information), QStringList{success});
    ASSERT_EQ(h.script.buyNow().size(), 1);
    // The order's arguments as the server receives them: code, name, price, quantity, account id,
    // login name and four further fields fixed for a real-time buy.
    EXPECT_EQ(h.script.buyNow().first(),
              (QStringList{s_stock, name, u"10.00"_s, u"900"_s, QString::number(h.accountId()),
                           h.client.operatorInfo.loginName, u"0"_s, u"实时买入"_s, u"0"_s, u"0"_s}));
    // Inputs emptied, the cash fetched afresh: 10000 - 9000 x 1.003.
    EXPECT_EQ(h.text("textBox_label"), QString());
    // After a success the inputs are cleared and the button stays disabled until a new quote has
    // been fetched.
    EXPECT_EQ(h.text("textBox_num1"), QString());
    EXPECT_EQ(h.text("textBox_num0"), QString());
    EXPECT_FALSE(h.okButton()->isEnabled());
    EXPECT_EQ(h.shown(), CashDone);
    EXPECT_EQ(h.widget<QLabel>("Label_ye")->text(), u"973.00"_s);
}

TEST_F(BuyPaneTest, QuantityRulesRefuseBeforeAnythingIsSent)
{
    struct Case
    {
        qint64 cashFen; // 20000 gives a maximum of 1900 at 10.00, 10000 one of 900
        QString quantity;
        qint32 dasai;
        QString status;
        bool prompt;
    };
    // Each case gives the cash, the typed quantity, the contest flag, the expected status and
    // whether the recharge question is asked.
    const QList<Case> cases{
        {2'000'000, u"950"_s, 0, u"买入数量必须是100的整数倍"_s, false},
        {1'000'000, u"1000"_s, 0, u"买入数量不得大于可买数量"_s, true},
        {1'000'000, u"1000"_s, 1, u"买入数量不得大于可买数量"_s, false}, // no recharge in a contest
        {1'000'000, u"0"_s, 0, u"买入数量必须大于0"_s, false},
        {1'000'000, u"abc"_s, 0, u"数量错误"_s, false},
    };
    Harness h(*s_server);
    h.open<TFrameBuy>();
    ASSERT_TRUE(pinAsk(s_stock, 1000));
    for (const Case &c : cases) {
        SCOPED_TRACE(c.quantity.toStdString() + " dasai " + std::to_string(c.dasai));
        h.setCash(c.cashFen);
        h.typeAndEnter("textBox_label", s_stock);
        // Entering the code fetches cash again, so the maximum shows whether the new cash took
        // effect before the quantity is judged.
        ASSERT_EQ(h.text("textBox_num0"), c.cashFen == 1'000'000 ? u"900"_s : u"1900"_s);
        h.client.operatorInfo.dasai = c.dasai;
        // Clearing before each confirmation lets the question count below belong to this case
        // only.
        MessageBox::clearShown();
        h.type("textBox_num1", c.quantity);
        h.confirm();
        EXPECT_EQ(h.shown(), c.status);
        // Asked once per confirmation: leaving the quantity box only shows the rule's text.
        EXPECT_EQ(shownTexts(MessageBox::Kind::Question).count(RechargeQuestion), c.prompt ? 1 : 0);
        EXPECT_TRUE(h.script.buyNow().isEmpty());
    }

    // Yes to the recharge prompt opens the payment page.
    h.client.operatorInfo.dasai = 0;
    // The next question is answered yes, so refusing 1000 against a maximum of 900 leads to the
    // payment page being opened.
    MessageBox::setNextAnswer(true);
    h.type("textBox_num1", u"1000"_s);
    h.confirm();
    EXPECT_TRUE(UrlOpener::opened().contains(h.client.config.paymentPage));

    // A quantity typed in full width counts.
    h.type("textBox_num1", fullWidth(u"900"_s));
    // The last case left 10000.00 cash and a maximum of 900, so the full-width 900 is within it
    // and one order is sent.
    h.confirm();
    EXPECT_EQ(h.script.buyNow().size(), 1);
}

TEST_F(BuyPaneTest, CodeEntryTakesTheTrimmedHalfWidthCodeAndRefusesOtherLengths)
{
    Harness h(*s_server);
    h.open<TFrameBuy>();

    // The full-width code is turned into the half-width one shown in the box, and only that one is
    // sent to the code check.
    h.typeAndEnter("textBox_label", fullWidth(s_stock));
    EXPECT_EQ(h.text("textBox_label"), s_stock);
    EXPECT_EQ(h.script.checkedCodes(), QStringList{s_stock});
    EXPECT_EQ(h.shown(), QuoteDone);

    h.typeAndEnter("textBox_label", u" "_s + s_stock + u" "_s);
    EXPECT_EQ(h.text("textBox_label"), s_stock);
    EXPECT_EQ(h.script.checkedCodes().last(), s_stock);
    EXPECT_EQ(h.shown(), QuoteDone);

    const qsizetype checks = h.script.checkedCodes().size();
    // A five-digit code is refused by the pane itself: no check is sent and every quote field is
    // reset.
    h.typeAndEnter("textBox_label", s_stock.left(5));
    EXPECT_EQ(h.shown(), u"股票代码必须6位"_s);
    EXPECT_EQ(h.script.checkedCodes().size(), checks) << "no check for a short code";
    EXPECT_EQ(h.text("textBox_name"), QString());
    EXPECT_EQ(h.text("textBox_price"), QString());
    EXPECT_EQ(h.text("textBox_num0"), QString());
    EXPECT_EQ(h.widget<QLabel>("label_sell1")->text(), u"-"_s);
    EXPECT_FALSE(h.okButton()->isEnabled());

    // A six-digit code reaches the check; the refusal text comes from its answer.
    h.typeAndEnter("textBox_label", u"999999"_s);
    EXPECT_EQ(h.shown(), u"该股票不可以交易。"_s);
}

TEST_F(BuyPaneTest, SuspendedAndLimitUpStocksCannotBeBought)
{
    struct Case
    {
        sim::Market::Override market;
        QString status;
    };
    const QList<Case> cases{
        {{std::nullopt, true, false, false}, u"停牌不可交易"_s},
        {{std::nullopt, false, true, false}, u"涨停不可交易"_s},
    };
    Harness h(*s_server);
    h.open<TFrameBuy>();
    for (const Case &c : cases) {
        SCOPED_TRACE(c.status.toStdString());
        // The override replaces any pinned ask; the flags mark the stock suspended in the first
        // case and limit-up in the second.
        s_server->world().market.setOverride(s_stock, c.market);
        h.typeAndEnter("textBox_label", s_stock);
        EXPECT_EQ(h.shown(), c.status);
        EXPECT_EQ(h.text("textBox_name"), QString());
        EXPECT_EQ(h.text("textBox_num0"), QString());
        EXPECT_FALSE(h.okButton()->isEnabled());
        EXPECT_NE(h.widget<QLabel>("label_time")->text(), u"-"_s) << "the quote stays on the panel";
    }
}

TEST_F(BuyPaneTest, PriceRisingBeforeTheConfirmationRefusesForLackOfCash)
{
    Harness h(*s_server);
    // 9100.00 buys 9100 / 10.03 = 907.3 shares at 10.00, shown as 900.
    h.setCash(910'000);
    h.open<TFrameBuy>();
    ASSERT_TRUE(pinAsk(s_stock, 1000));
    h.typeAndEnter("textBox_label", s_stock);
    ASSERT_EQ(h.text("textBox_num0"), u"900"_s);
    h.type("textBox_num1", u"900"_s);

    // 9100 / (1.003 x 10.30) = 880: the 900 shown no longer fit.
    ASSERT_TRUE(pinAsk(s_stock, 1030));
    // The confirmation fetches the quote again and recomputes the maximum at 10.30, so the 900
    // entered earlier is refused without an order being sent.
    h.confirm();
    EXPECT_EQ(h.shown(), u"资金不足"_s);
    EXPECT_TRUE(h.script.buyNow().isEmpty());
    EXPECT_TRUE(shownTexts(MessageBox::Kind::Question).contains(RechargeQuestion));
    EXPECT_FALSE(h.okButton()->isEnabled());
}

TEST_F(BuyPaneTest, RefusedOrderIsAFailureAndKeepsTheInputs)
{
    Harness h(*s_server);
    h.open<TFrameBuy>();
    h.typeAndEnter("textBox_label", s_stock);
    h.type("textBox_num1", u"100"_s);
    // Both order operations now answer false without reaching the server, as a refused order.
    h.script.answerOrders(false);
    h.confirm();
    EXPECT_EQ(h.script.buyNow().size(), 1);
    EXPECT_EQ(h.shown(), u"操作失败"_s);
    EXPECT_TRUE(shownTexts(MessageBox::Kind::Information).isEmpty());
    EXPECT_EQ(h.text("textBox_label"), s_stock);
    EXPECT_EQ(h.text("textBox_num1"), u"100"_s);
    // After the refusal the button is disabled until the code is entered again, which fetches a
    // fresh quote.
    EXPECT_FALSE(h.okButton()->isEnabled());

    // Entering the code again gives a new quote and a usable button.
    h.script.answerOrders(std::nullopt);
    h.typeAndEnter("textBox_label", s_stock);
    EXPECT_TRUE(h.okButton()->isEnabled());
}

TEST_F(BuyPaneTest, TransportFailureShowsTheNetworkTextAndLeavesThePaneUsable)
{
    const QString network = NS_service::networkFailureText();
    Harness h(*s_server);
    h.open<TFrameBuy>();

    // In the failures map true makes the call fail as a transport failure and false as a SOAP
    // fault, as the Case fields of the next test show.
    h.script.failures[u"Buy_Check"_s] = true;
    h.typeAndEnter("textBox_label", s_stock);
    EXPECT_EQ(h.shown(), network);
    EXPECT_FALSE(h.okButton()->isEnabled());
    h.script.failures.clear();

    h.typeAndEnter("textBox_label", s_stock);
    h.type("textBox_num1", u"100"_s);
    // The confirmation fetches a new quote, so a failed quote call stops the order before anything
    // is sent.
    h.script.failures[u"getHangQing_v3"_s] = true;
    h.confirm();
    EXPECT_EQ(h.shown(), network);
    EXPECT_TRUE(h.script.buyNow().isEmpty());
    EXPECT_EQ(h.text("textBox_num1"), u"100"_s);
    h.script.failures.clear();

    // A fault in the cash fetch leaves the pane without a balance and shows its own status rather
    // than the network text.
    h.script.failures[u"getAccountValueByFieldName"_s] = false;
    h.typeAndEnter("textBox_label", s_stock);
    EXPECT_EQ(h.shown(), u"没有账户余额数据"_s);
    h.script.failures.clear();

    h.typeAndEnter("textBox_label", s_stock);
    // With the failures cleared the same inputs go through, and the cash fetch that follows a
    // success sets the status.
    h.confirm();
    EXPECT_EQ(h.script.buyNow().size(), 1);
    EXPECT_TRUE(h.shown().contains(u"获取账户现金余额"_s));
}

TEST_F(BuyPaneTest, FailedOrderCallShowsItsTextAndKeepsTheInputs)
{
    struct Case
    {
        const char *name;
        bool preOrder;
        bool transport;
        QString status;
    };
    const QString network = u"网络故障，请联系客服：400-600-8780"_s;
    const Case cases[] = {
        {"buy, transport", false, true, network},
        {"buy, SOAP fault", false, false, u"操作失败"_s},
        {"pre-order, transport", true, true, network},
        {"pre-order, SOAP fault", true, false, u"操作失败"_s},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        MessageBox::clearShown();
        // A new harness for each case gives a new user, so the cash compared below belongs to this
        // case only.
        Harness h(*s_server);
        if (c.preOrder) {
            h.open<TFrameBuypre>();
        } else {
            h.open<TFrameBuy>();
        }
        const QString operation = c.preOrder ? u"DOBuyPre"_s : u"DOBuyNow_vip"_s;
        h.typeAndEnter("textBox_label", s_stock);
        ASSERT_EQ(h.shown(), QuoteDone);
        // The proposed pre-order price is kept to show the failed call leaves the price box
        // unchanged.
        const QString price = c.preOrder ? h.text("textBox_price1") : QString();
        h.type("textBox_num1", u"200"_s);
        // The cash is read through the direct service, bypassing the script and the pane, to show
        // that no money moved.
        const QString cash =
            h.direct->getAccountValueByFieldName(QString::number(h.accountId()), u"现金余额"_s, u"decimal"_s);
        h.script.failures[operation] = c.transport;
        h.confirm();

        EXPECT_EQ(h.script.argumentsOf(operation).size(), 1) << "the order was tried";
        EXPECT_EQ(h.shown(), c.status);
        EXPECT_TRUE(MessageBox::shown().isEmpty()) << "neither a success nor a recharge question";
        EXPECT_EQ(h.text("textBox_label"), s_stock);
        EXPECT_EQ(h.text("textBox_num1"), u"200"_s);
        if (c.preOrder) {
            EXPECT_EQ(h.text("textBox_price1"), price);
        }
        EXPECT_EQ(h.direct->getAccountValueByFieldName(QString::number(h.accountId()), u"现金余额"_s, u"decimal"_s),
                  cash);
    }
}

TEST_F(BuyPaneTest, ZeroAskIsNoCrashAndNoMaximum)
{
    Harness h(*s_server);
    h.open<TFrameBuy>();
    // A damaged book: no best ask although deeper levels are offered.
    h.script.editQuote = [](STRUCTExV3 &quote) { (*quote.m_fSellPrice)[0] = NS_service::TXSDecimal(u"0.00"_s); };
    // With a zero best ask no maximum can be computed: the pane shows the same status as a failed
    // cash fetch and leaves the button disabled.
    h.typeAndEnter("textBox_label", s_stock);
    EXPECT_EQ(h.shown(), u"没有账户余额数据"_s);
    EXPECT_EQ(h.text("textBox_num0"), QString());
    EXPECT_FALSE(h.okButton()->isEnabled());
}

TEST_F(BuyPaneTest, AnAccountChangedElsewhereIsFollowedAndTheOrderWaitsForAnotherConfirm)
{
    // A VIP user has two accounts, the free one at index 0 and the VIP one at index 1, where the
    // pane starts.
    Harness h(*s_server, true);
    h.open<TFrameBuy>();
    Option::OperatorInfo &info = h.client.operatorInfo;
    ASSERT_EQ(info.accounts.size(), 2);
    auto *box = h.widget<QComboBox>("ComboBox_accountName");
    ASSERT_EQ(box->currentIndex(), 1) << "a member starts on the VIP account";

    h.typeAndEnter("textBox_label", s_stock);
    h.type("textBox_num1", u"100"_s);
    // Another window (joining a team with an account) makes the free account current.
    info.setCurrentAccountIndex(0);
    // The change made outside the pane is seen at the confirmation: nothing is sent, the combo box
    // and cash follow the new account, and the code is cleared.
    const qint32 freeAccount = info.accounts.at(0).accountID;
    h.confirm();
    EXPECT_TRUE(h.script.buyNow().isEmpty());
    EXPECT_EQ(info.currentAccount.accountID, freeAccount);
    EXPECT_EQ(box->currentIndex(), 0);
    EXPECT_EQ(h.widget<QLabel>("Label_ye")->text(), u"100000.00"_s);
    EXPECT_EQ(h.text("textBox_label"), QString());
    EXPECT_EQ(h.shown(), u"账户已变更为"_s + info.accounts.at(0).accountName.value_or(QString()) +
                             u"，委托未发出，请确认后重新提交。"_s);

    h.typeAndEnter("textBox_label", s_stock);
    h.type("textBox_num1", u"100"_s);
    h.confirm();
    ASSERT_EQ(h.script.buyNow().size(), 1);
    // Argument 4 is the account id and argument 8 distinguishes the free account from the VIP one.
    EXPECT_EQ(h.script.buyNow().first().at(4), QString::number(freeAccount));
    EXPECT_EQ(h.script.buyNow().first().at(8), u"0"_s) << "the free account";
}

TEST_F(BuyPaneTest, OutsideTheSessionsOnlyPreOrdersOpen)
{
    // A separate server whose clock stands still between the two sessions, so the real-time pane
    // closes at once with the information box.
    SimServerFixture lunch(u"fixed:2026-12-09T12:00:00+08:00"_s);
    {
        Harness h(lunch);
        h.open<TFrameBuy>();
        EXPECT_EQ(h.observer.closes, 1);
        EXPECT_EQ(
            shownTexts(MessageBox::Kind::Information),
            QStringList{
                u"非交易时间，不能实时买入（卖出），请使用埋单买入（卖出）\n交易时间：9:30-11:30  13:00-15:00"_s});
    }
    MessageBox::clearShown();
    {
        Harness h(lunch);
        h.open<TFrameBuypre>();
        // The pre-order pane stays open at that hour and completes its cash fetch.
        EXPECT_EQ(h.observer.closes, 0);
        EXPECT_EQ(h.shown(), CashDone);
    }
    // At 16:00, inside the data-processing window the message names, even the pre-order pane
    // closes itself.
    SimServerFixture evening(u"fixed:2026-12-09T16:00:00+08:00"_s);
    {
        Harness h(evening);
        h.open<TFrameBuypre>();
        EXPECT_EQ(h.observer.closes, 1);
        EXPECT_EQ(shownTexts(MessageBox::Kind::Information),
                  QStringList{u"服务器正在进行数据处理，不能进行埋单买卖！\n数据处理时间：15:00 - 17:00"_s});
    }
}

TEST_F(BuyPaneTest, PreOrderAtItsOwnPriceIsPlacedWithTheMaximumAtThatPrice)
{
    // Numbers on the wire do not follow the user's locale.
    const QLocale saved;
    // A German default locale writes decimals with a comma; the order must still send 9.5 with a
    // point.
    QLocale::setDefault(QLocale(QLocale::German, QLocale::Germany));
    Harness h(*s_server);
    h.setCash(1'000'000);
    TFrameBuypre &pane = h.open<TFrameBuypre>();
    EXPECT_EQ(pane.objectName(), u"FrameBuypre"_s);
    EXPECT_FALSE(h.okButton()->isEnabled());

    ASSERT_TRUE(pinAsk(s_stock, 1000));
    h.typeAndEnter("textBox_label", s_stock);
    EXPECT_EQ(h.shown(), QuoteDone);
    EXPECT_EQ(h.text("textBox_price"), u"10.00"_s);
    EXPECT_EQ(h.text("textBox_price1"), u"10.00"_s) << "the current price is proposed";
    EXPECT_EQ(h.text("textBox_num0"), u"900"_s);

    // 10000 / (1.003 x 9.5) = 1049.5.
    h.typeAndEnter("textBox_price1", fullWidth(u"9.50"_s));
    // The full-width price is converted, and the maximum follows it: 10000 / (1.003 x 9.50) =
    // 1049.5, shown as 1000.
    EXPECT_EQ(h.text("textBox_price1"), u"9.50"_s);
    EXPECT_EQ(h.text("textBox_num0"), u"1000"_s);
    h.type("textBox_num1", u"1000"_s);
    h.confirm();

    const QString name = marketQuote(s_stock)->name;
    EXPECT_EQ(shownTexts(MessageBox::Kind::Information),
              QStringList{name + u" "_s + s_stock + u": 以9.5价格买入1000股，下单成功。"_s});
    ASSERT_EQ(h.script.buyPre().size(), 1);
    // A pre-order has seven arguments: code, name, price, quantity, account id, login name and a
    // fixed field.
    EXPECT_EQ(h.script.buyPre().first(),
              (QStringList{s_stock, name, u"9.5"_s, u"1000"_s, QString::number(h.accountId()),
                           h.client.operatorInfo.loginName, u"0"_s}));
    EXPECT_EQ(h.text("textBox_label"), QString());
    EXPECT_EQ(h.text("textBox_price1"), QString());
    EXPECT_EQ(h.shown(), CashDone);
    QLocale::setDefault(saved);

    // The server's list shows the pre-order was stored with the typed code, quantity and price.
    const QList<NS_service::CheDanInfo> waiting = h.preOrders();
    ASSERT_EQ(waiting.size(), 1);
    EXPECT_EQ(waiting.first().label, s_stock);
    EXPECT_EQ(waiting.first().guPiaoCount, 1000);
    EXPECT_EQ(waiting.first().preBuyPrice.toDouble(), 9.5);
}

TEST_F(BuyPaneTest, PreOrderPriceRulesOnLeavingAndAtConfirmation)
{
    Harness h(*s_server);
    h.open<TFrameBuypre>();
    h.typeAndEnter("textBox_label", s_stock);
    ASSERT_EQ(h.shown(), QuoteDone);
    const double previousClose = double(marketQuote(s_stock)->prevCloseFen) / 100;
    // One fen beyond the 10% band on either side, e.g. a previous close of 10.00 gives 11.01 above
    // and 8.99 below.
    const QString above = QString::number(std::round(previousClose * 110 + 1) / 100, 'f', 2);
    const QString below = QString::number(std::round(previousClose * 90 - 1) / 100, 'f', 2);
    struct Case
    {
        QString price;
        QString status;
    };
    const QList<Case> cases{
        {above, u"价格不能超出涨跌幅度"_s},
        {below, u"价格不能超出涨跌幅度"_s},
        {u"abc"_s, u"价格错误"_s},
        {u"0"_s, u"价格不能为0"_s},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.price.toStdString());
        h.typeAndEnter("textBox_price1", c.price);
        EXPECT_EQ(h.shown(), c.status) << "on leaving the box";
        // The price is judged first: a quantity that is fine, too large, no number or no whole lot never
        // hides the price's text, and nothing asks for a recharge.
        for (const QString &quantity : {u"100"_s, u"99999"_s, u"abc"_s, u"150"_s}) {
            // Clearing for each quantity lets the emptiness check below cover only this
            // confirmation.
            MessageBox::clearShown();
            // setText changes the quantity without typing into the box, so only the confirmation
            // judges it.
            h.edit("textBox_num1")->setText(quantity);
            h.confirm();
            EXPECT_EQ(h.shown(), c.status) << "at the confirmation with " << quantity.toStdString();
            EXPECT_TRUE(MessageBox::shown().isEmpty());
        }
        EXPECT_TRUE(h.script.buyPre().isEmpty());
    }
}

TEST_F(BuyPaneTest, PreOrderAffordableOnlyAtItsOwnPriceIsPlaced)
{
    Harness h(*s_server);
    // 990 / (1.003 x 10.00) = 98.7: not one lot at the market's price; 990 / (1.003 x 9.80) = 100.7 at 9.80.
    h.setCash(99'000);
    // 990.00 at 10.00 with commission buys 98.7 shares, so the proposed price shows a maximum of
    // 0, yet the button is enabled because the price can still change.
    h.open<TFrameBuypre>();
    ASSERT_TRUE(pinAsk(s_stock, 1000));
    h.typeAndEnter("textBox_label", s_stock);
    EXPECT_EQ(h.shown(), QuoteDone);
    EXPECT_EQ(h.text("textBox_price1"), u"10.00"_s);
    EXPECT_EQ(h.text("textBox_num0"), u"0"_s);
    EXPECT_TRUE(h.okButton()->isEnabled());

    // At the proposed price one lot is too many.
    h.type("textBox_num1", u"100"_s);
    h.confirm();
    EXPECT_EQ(h.shown(), u"买入数量不得大于可买数量"_s);
    EXPECT_TRUE(h.script.buyPre().isEmpty());

    MessageBox::clearShown();
    // At 9.80 the maximum becomes 990 / 9.8294 = 100.7, one whole lot.
    h.typeAndEnter("textBox_price1", u"9.80"_s);
    EXPECT_EQ(h.text("textBox_num0"), u"100"_s);
    h.type("textBox_num1", u"100"_s);
    h.confirm();
    ASSERT_EQ(h.script.buyPre().size(), 1);
    EXPECT_EQ(h.script.buyPre().first().at(2), u"9.8"_s);
    EXPECT_EQ(shownTexts(MessageBox::Kind::Question), QStringList()) << "no recharge question";
    EXPECT_EQ(shownTexts(MessageBox::Kind::Information).size(), 1);
    // 990.00 - (980.00 + 2.94 commission) frozen for the pre-order.
    EXPECT_EQ(h.widget<QLabel>("Label_ye")->text(), u"7.06"_s);
    ASSERT_EQ(h.preOrders().size(), 1);
}

TEST_F(BuyPaneTest, PreOrderForASpecialTreatmentNameKeepsToTheFivePercentBand)
{
    // A listed *ST name (codes are digits: only the name marks the narrow band) far enough from 0 that 3%, 5%
    // and 7% are different fen.
    QString code;
    // The first unsuspended stock whose name starts with *ST and whose previous close is at least
    // 5.00 is used.
    qint64 previous = 0;
    for (const sim::Quote &quote : s_server->world().market.quotes(s_server->world().clock.now())) {
        if (!quote.suspended && quote.name.startsWith(u"*ST"_s) && quote.prevCloseFen >= 500) {
            code = quote.code;
            previous = quote.prevCloseFen;
            break;
        }
    }
    ASSERT_FALSE(code.isEmpty()) << "no *ST stock in the universe";
    // The price `percent` away from the previous close, rounded to the fen.
    const auto priceAt = [&](int percent) {
        // Integer fen arithmetic with +50 rounds half up, e.g. a previous close of 600 fen at 7%
        // gives (64200 + 50) / 100 = 642 fen, "6.42".
        return QString::number(double((previous * (100 + percent) + 50) / 100) / 100, 'f', 2);
    };

    Harness h(*s_server);
    h.setCash(10'000'000);
    h.open<TFrameBuypre>();
    h.typeAndEnter("textBox_label", code);
    ASSERT_EQ(h.shown(), QuoteDone);
    // 7% either way lies inside the ordinary band but outside the narrow one: the pane refuses it itself.
    for (const int percent : {7, -7}) {
        // 7% away lies outside the narrow 5% band, so the pane refuses the price both on leaving
        // the box and at the confirmation.
        SCOPED_TRACE(percent);
        h.typeAndEnter("textBox_price1", priceAt(percent));
        EXPECT_EQ(h.shown(), u"价格不能超出涨跌幅度"_s) << "on leaving the box";
        h.type("textBox_num1", u"100"_s);
        h.confirm();
        EXPECT_EQ(h.shown(), u"价格不能超出涨跌幅度"_s) << "at the confirmation";
    }
    EXPECT_TRUE(h.script.buyPre().isEmpty());

    // 3% below stays inside, and the service takes it.
    h.typeAndEnter("textBox_price1", priceAt(-3));
    // 3% below the previous close is inside the narrow band, so the pre-order is sent and stored.
    h.type("textBox_num1", u"100"_s);
    h.confirm();
    ASSERT_EQ(h.script.buyPre().size(), 1);
    EXPECT_EQ(h.preOrders().size(), 1);
}

TEST_F(BuyPaneTest, PreOrderWithoutAsksProposesTheLastPriceAndTreatsARefusalAsFailure)
{
    Harness h(*s_server);
    h.setCash(1'000'000);
    h.open<TFrameBuypre>();
    // Limit-up: nobody offers, the last price is the upper limit; pre-orders remain possible.
    s_server->world().market.setOverride(s_stock, {std::nullopt, false, true, false});
    // Limit-up with no price override leaves no ask at all, and the quote's last price is used
    // instead.
    const sim::Quote market = *marketQuote(s_stock);
    ASSERT_EQ(market.askPriceFen[0], 0);
    h.typeAndEnter("textBox_label", s_stock);
    EXPECT_EQ(h.shown(), QuoteDone);
    const QString last = QString::number(double(market.lastFen) / 100, 'f', 2);
    EXPECT_EQ(h.text("textBox_price"), last);
    EXPECT_EQ(h.text("textBox_price1"), last);
    // The expected maximum is computed with the same function from 10000.00 cash at the last
    // price.
    const auto maximum = TFrameOrderBase::maxBuyable(10000, double(market.lastFen) / 100, 0.003, 0);
    EXPECT_EQ(h.text("textBox_num0"), QString::number(*maximum));

    h.script.answerOrders(false);
    // The previous close lies inside the band, so only the scripted refusal stops the pre-order.
    h.typeAndEnter("textBox_price1", QString::number(double(market.prevCloseFen) / 100, 'f', 2));
    h.type("textBox_num1", u"100"_s);
    h.confirm();
    EXPECT_EQ(h.script.buyPre().size(), 1);
    EXPECT_EQ(h.shown(), u"操作失败"_s);
    EXPECT_TRUE(shownTexts(MessageBox::Kind::Information).isEmpty());
    EXPECT_EQ(h.text("textBox_num1"), u"100"_s);
    EXPECT_FALSE(h.okButton()->isEnabled());
}

TEST_F(BuyPaneTest, ChoosingAnotherAccountFetchesItsCashAndNoCashAsksForARecharge)
{
    Harness h(*s_server, true);
    h.open<TFrameBuy>();
    Option::OperatorInfo &info = h.client.operatorInfo;
    auto *box = h.widget<QComboBox>("ComboBox_accountName");
    ASSERT_EQ(box->currentIndex(), 1) << "a member starts on the VIP account";
    EXPECT_EQ(h.widget<QLabel>("Label_ye")->text(), u"1000000.00"_s);

    h.typeAndEnter("textBox_label", s_stock);
    box->setFocus(Qt::OtherFocusReason);
    // Up moves from the VIP account to the free one; the pane fetches that account's cash and
    // clears the code.
    QTest::keyClick(box, Qt::Key_Up);
    EXPECT_EQ(info.currentAccount.accountID, info.accounts.at(0).accountID);
    EXPECT_EQ(h.widget<QLabel>("Label_ye")->text(), u"100000.00"_s);
    EXPECT_EQ(h.text("textBox_label"), QString());
    EXPECT_EQ(h.text("textBox_name"), QString());
    EXPECT_FALSE(h.okButton()->isEnabled());
    EXPECT_EQ(h.shown(), CashDone);

    // accountId() now gives the free account, so only its cash becomes zero.
    h.setCash(0);
    box->setFocus(Qt::OtherFocusReason);
    QTest::keyClick(box, Qt::Key_Down);
    // Down and back Up return to the free account, whose fresh cash fetch finds nothing and asks
    // for a recharge.
    QTest::keyClick(box, Qt::Key_Up);
    EXPECT_EQ(h.shown(), u"资金不足"_s);
    EXPECT_EQ(shownTexts(MessageBox::Kind::Question), QStringList{RechargeQuestion});
}

TEST_F(BuyPaneTest, ClosingThePaneDoesNotCountAsLeavingTheCodeBox)
{
    Harness h(*s_server);
    TFrameBuy &pane = h.open<TFrameBuy>();
    h.type("textBox_label", s_stock);
    ASSERT_TRUE(h.edit("textBox_label")->hasFocus());
    // Hiding the pane takes the focus from the code box, but no code check may follow.
    pane.hide();
    EXPECT_TRUE(h.script.checkedCodes().isEmpty());
}

TEST_F(BuyPaneTest, OpeningFocusesTheCodeAndEnterConfirmsFromTheQuantityOrTheButton)
{
    Harness h(*s_server);
    h.setCash(1'000'000);
    TFrameBuy &pane = h.open<TFrameBuy>();
    // The pane starts with the keyboard, in the code box once it is enabled.
    EXPECT_EQ(pane.focusWidget(), h.edit("textBox_label"));

    const QString name = marketQuote(s_stock)->name;
    struct Case
    {
        const char *what;
        const char *receiver; // what has the focus when Enter is pressed
        QString quantity;
    };
    const Case cases[] = {
        {"Enter in 买入数量", "textBox_num1", u"100"_s},
        {"Enter on the focused 确定买入", "button_ok", u"200"_s},
    };
    qsizetype sent = 0;
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        MessageBox::clearShown();
        // The ask is pinned again for each case, so each buy happens at 10.00.
        ASSERT_TRUE(pinAsk(s_stock, 1000));
        h.typeAndEnter("textBox_label", s_stock);
        ASSERT_EQ(h.shown(), QuoteDone);
        h.type("textBox_num1", c.quantity);
        QWidget *receiver = h.widget<QWidget>(c.receiver);
        // Focus is given explicitly so the Enter goes to the box or the button named in the case.
        receiver->setFocus(Qt::TabFocusReason);
        QTest::keyClick(receiver, Qt::Key_Return);
        ASSERT_EQ(h.script.buyNow().size(), ++sent);
        EXPECT_EQ(h.script.buyNow().last().value(3), c.quantity);
        EXPECT_EQ(shownTexts(MessageBox::Kind::Information),
                  QStringList{name + u" "_s + s_stock + u": 以10.00价格买入"_s + c.quantity + u"股，交易成功。"_s});
    }

    // With nothing to confirm the button is disabled, and Enter sends nothing.
    ASSERT_FALSE(h.okButton()->isEnabled());
    h.type("textBox_num1", u"100"_s);
    // The keypad Enter, unlike Return above, also sends nothing while no quote has been fetched
    // since the last buy.
    QTest::keyClick(h.edit("textBox_num1"), Qt::Key_Enter);
    EXPECT_EQ(h.script.buyNow().size(), sent);
}
