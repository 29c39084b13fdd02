// The real-time sell and pre-order sell panes against a real simserver on loopback. A forwarding proxy
// replaces single answers (a false answer, a failing call) where the real server cannot produce the case,
// and records the orders the panes send.
#include "ClientContext.h"
#include "Database.h"
#include "MessageBox.h"
#include "Observer.h"
#include "PaneHarness.h"
#include "ServiceSoap.h"
#include "SimServerFixture.h"
#include "TFrameSell.h"
#include "TFrameSellpre.h"

#include <QComboBox>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QLocale>
#include <QPushButton>
#include <QTest>
#include <QTimer>
#include <QTreeWidget>

#include <gtest/gtest.h>

#include <type_traits>

using namespace Qt::StringLiterals;

namespace {

const QString HoldingsDone = u"获取账户持股数据...完成。"_s;
const QString HoldingsFailed = u"获取账户持股数据...失败（或无数据）。"_s;
const QString QuoteDone = u"获取个股实时行情完成。"_s;
const QString Failed = u"操作失败"_s;
const QString Password = u"secret123"_s;

/// Whether either sell order reached the service.
bool orderSent(const ServiceScript &script)
{
    // Reads true once the script has recorded arguments under either sell operation's name. Tests
    // where validation must stop the order assert that it stays false.
    return script.arguments.contains(u"DOSellNow"_s) || script.arguments.contains(u"DOSellPre"_s);
}

// Spins the Qt event loop through QTest::qWaitFor until the condition holds or timeoutMs passes,
// then returns whether it held. The panes' replies and status updates arrive through that loop, so
// a single immediate check would race them.
bool waitFor(const std::function<bool()> &condition, int timeoutMs = 10000)
{
    return QTest::qWaitFor(condition, timeoutMs);
}

QString fullWidth(const QString &text)
{
    // Maps each printable ASCII character from '!' to '~' to its full-width form by moving it to
    // the same offset from U+FF01. For example, '1' (0x31) becomes 0x31 - 0x21 + 0xFF01 = U+FF11.
    // A space and any other character pass through unchanged.
    QString out;
    for (const QChar c : text) {
        out += (c >= u'!' && c <= u'~') ? QChar(c.unicode() - u'!' + 0xFF01) : c;
    }
    return out;
}

QStringList shownTexts()
{
    // Forwards to PaneHarness<>::shownTexts so tests and helpers can read the dialog texts without
    // naming a harness type.
    return PaneHarness<>::shownTexts();
}

/// One logged-in user's pane in a panel, its work going through the scripted proxy.
template <class Pane> class Harness : public PaneHarness<>
{
public:
    Harness(SimServerFixture &server, const QString &user, ServiceScript &script,
            const std::function<void(Option::OperatorInfo &)> &adjust = {})
        : PaneHarness<>(server, user, Password)
    {
        // Every ServiceSoap handed to wrap is put inside a ScriptedService bound to script, which
        // must outlive the harness. Each test therefore declares its script before the Harness.
        wrap = [&script](std::unique_ptr<NS_service::ServiceSoap> inner) -> std::unique_ptr<NS_service::ServiceSoap> {
            return std::make_unique<ScriptedService>(std::move(inner), script);
        };
        // The adjustment runs on operatorInfo before open<Pane>(), so the pane opens with the
        // edited accounts already in place.
        if (adjust) {
            adjust(client.operatorInfo);
        }
        panel.resize(760, 340);
        open<Pane>().Timer1->setInterval(0); // the one-shot start, without the second's wait
    }

    /// Waits for the first holdings query to end.
    bool started()
    {
        // The status first reads the ready text and then a text ending in "...". Once it is
        // neither, the query has ended, whether with HoldingsDone, HoldingsFailed or the network
        // text. Returns false after the default 10 s.
        return waitFor([this] { return statusText() != u"就绪"_s && !statusText().endsWith(u"..."_s); });
    }

    QPushButton *ok() const { return widget<QPushButton>(u"button_ok"_s); }
    QTreeWidget *list() const { return widget<QTreeWidget>(u"listView1"_s); }

    QTreeWidgetItem *row(const QString &code) const
    {
        // Matches the code exactly in column 0 and takes the first hit. Returns nullptr when the
        // code is not listed, which choose asserts against.
        const QList<QTreeWidgetItem *> found = list()->findItems(code, Qt::MatchExactly, 0);
        return found.isEmpty() ? nullptr : found.first();
    }
    QStringList column(int index) const
    {
        QStringList texts;
        // Collects the texts in the list's current display order, so after a header click it shows
        // the sorted order.
        for (int i = 0; i < list()->topLevelItemCount(); ++i) {
            texts << list()->topLevelItem(i)->text(index);
        }
        return texts;
    }
    /// Picks a holding with the mouse and waits for its quote step.
    void choose(const QString &code)
    {
        QTreeWidgetItem *item = row(code);
        ASSERT_NE(item, nullptr) << code.toStdString();
        const QRect area = list()->visualItemRect(item);
        // Clicks the centre of the row's rectangle in the viewport, so the selection takes the
        // same mouse path a user's click does.
        QTest::mouseClick(list()->viewport(), Qt::LeftButton, {}, area.center());
        // Waits until the status no longer starts with the quote-lookup prefix. Because choose
        // returns void, a failed ASSERT here only leaves choose, so callers check the status
        // themselves afterwards.
        ASSERT_TRUE(waitFor([this] { return !statusText().startsWith(u"获取个股行情"_s); }));
    }
    void type(const QString &boxName, const QString &text)
    {
        QLineEdit *edit = box(boxName);
        // The box takes focus first so the key events land in it; a later focus change away from
        // the box is what the pre-order test relies on.
        edit->setFocus();
        edit->clear();
        // Typed as an input method delivers it: full-width characters arrive as key text.
        for (const QChar c : text) {
            // Each character goes as a Key_unknown event that carries it as text, so QLineEdit
            // inserts it verbatim, full-width characters included.
            QTest::sendKeyEvent(QTest::Click, edit, Qt::Key_unknown, QString(c), Qt::NoModifier);
        }
    }
    // A click on a disabled button does nothing, so tests read ok()->isEnabled() to tell a refused
    // sale from a sent one.
    void confirm() { QTest::mouseClick(ok(), Qt::LeftButton); }
};

// The fixture keeps its own direct ServiceSoap, outside any script. It uses it to arrange holdings
// and read server state, so only the panes' calls are recorded in m_script.
class SellPaneTest : public SimServerTest
{
protected:
    void SetUp() override
    {
        SimServerTest::SetUp();
        m_user = addUser(u"seller"_s, Password);
        m_service = NS_service::GetServiceSoap(m_user, s_server->url());
        auto login = m_service->checkLoginNew201003(m_user, Password);
        // Takes the first account of the login answer, so the new user must come with at least one
        // account.
        m_account = QString::number(login->acountList->at(0).accountID);
    }

    /// Buys `quantity` of `code` at the market; with `settled` the shares become sellable as on the next day.
    void hold(const QString &code, int quantity, bool settled = true)
    {
        ASSERT_TRUE(m_service->DOBuyNow_vip(code, QString(), u"0"_s, QString::number(quantity), m_account, m_user,
                                            u"0"_s, u"实时买入"_s, u"0"_s, u"0"_s));
        // The UPDATE has no WHERE clause, so it settles every holding of every user. An unsettled
        // purchase must therefore be made after all settled ones, as the first test does with
        // 000002.
        if (settled) {
            s_server->world().db.write([](sim::Transaction &tx) { tx.exec("UPDATE holdings SET bought_today = 0"); });
        }
    }
    /// Pins the stock's last price at its previous close, so the book stays where the test expects it.
    qint64 pinAtPreviousClose(const QString &code) { return pin(code); }
    int sellable(const QString &code)
    {
        for (const NS_service::ChiGu_forSellInfo &holding : m_service->ChiGu_getChiGuInfoLst_forSell(m_account)) {
            if (holding.label == code) {
                return holding.num_CanSell;
            }
        }
        // Returns -1 when the code is not held at all, which is distinct from 0 for a holding with
        // nothing sellable.
        return -1;
    }

    QString m_user;
    QString m_account;
    std::unique_ptr<NS_service::ServiceSoap> m_service;
    // gtest builds a new fixture for each test, so every test starts with an empty script.
    ServiceScript m_script;
};

} // namespace

TEST_F(SellPaneTest, ListsSellableHoldingsAndSortsByClickedColumnKeepingTheChosenRow)
{
    hold(u"600000"_s, 300);
    hold(u"000001"_s, 500);
    hold(u"000002"_s, 200, false); // bought today: held, nothing sellable yet
    pinAtPreviousClose(u"600000"_s);

    Harness<TFrameSell> h(*s_server, m_user, m_script);
    ASSERT_TRUE(h.started());
    EXPECT_EQ(h.statusText(), HoldingsDone);
    QStringList captions;
    for (int i = 0; i < h.list()->columnCount(); ++i) {
        captions << h.list()->headerItem()->text(i);
    }
    EXPECT_EQ(captions, (QStringList{u"股票代码"_s, u"股票名称"_s, u"可卖数量"_s, u"成本价"_s, u"保本价"_s}));
    // Before any header click, the rows keep the order of the server's answer.
    EXPECT_EQ(h.column(0), (QStringList{u"600000"_s, u"000001"_s, u"000002"_s})); // answer order
    EXPECT_EQ(h.column(2), (QStringList{u"300"_s, u"500"_s, u"0"_s}));
    EXPECT_EQ(h.row(u"600000"_s)->text(1), u"浦发银行"_s);

    h.choose(u"600000"_s);
    ASSERT_EQ(h.statusText(), QuoteDone);

    // Records the quote-call count before sorting, so the later check proves the header clicks
    // made no quote call.
    const qsizetype lookups = m_script.calls.count(u"getHangQing_v3"_s);
    // Numbers sort as numbers; the first click is descending, the second ascending.
    QHeaderView *header = h.list()->header();
    // Clicks 5 px inside column 2's header section at half the header's height.
    // sectionViewportPosition allows for horizontal scrolling.
    QTest::mouseClick(header->viewport(), Qt::LeftButton, {},
                      QPoint(header->sectionViewportPosition(2) + 5, header->height() / 2));
    EXPECT_EQ(h.column(2), (QStringList{u"500"_s, u"300"_s, u"0"_s}));
    QTest::mouseClick(header->viewport(), Qt::LeftButton, {},
                      QPoint(header->sectionViewportPosition(2) + 5, header->height() / 2));
    EXPECT_EQ(h.column(2), (QStringList{u"0"_s, u"300"_s, u"500"_s}));
    // Sorting is not choosing: the chosen holding and its sell button stay, and no quote step runs.
    EXPECT_EQ(m_script.calls.count(u"getHangQing_v3"_s), lookups);
    EXPECT_EQ(h.box(u"textBox_label"_s)->text(), u"600000"_s);
    EXPECT_EQ(h.statusText(), QuoteDone);
    EXPECT_TRUE(h.ok()->isEnabled());
    EXPECT_EQ(h.list()->selectedItems().value(0), h.row(u"600000"_s));

    // T+1: today's purchase is listed with nothing to sell.
    h.choose(u"000002"_s);
    // 000002 was bought with settled false after the settled holdings, so it still counts as
    // bought today.
    EXPECT_EQ(h.box(u"textBox_num0"_s)->text(), u"0"_s);
    h.type(u"textBox_num1"_s, u"100"_s);
    h.confirm();
    // 100 is more than the 0 sellable shares, so the quantity rule refuses the sale before any
    // call.
    EXPECT_EQ(h.statusText(), u"数量不能大于可卖数量"_s);
    EXPECT_FALSE(m_script.arguments.contains(u"DOSellNow"_s));
}

TEST_F(SellPaneTest, SellsAnOddLotAtBidOneAndReloadsTheHoldings)
{
    hold(u"600000"_s, 300);
    // Selling 50 of 300 before the pane opens leaves 250, a quantity that is not a multiple of
    // 100.
    ASSERT_TRUE(m_service->DOSellNow(u"600000"_s, QString(), u"0"_s, u"50"_s, m_account, m_user, u"实时卖出"_s, u"0"_s,
                                     u"0"_s)); // 250 left, an odd lot
    pinAtPreviousClose(u"600000"_s);

    Harness<TFrameSell> h(*s_server, m_user, m_script);
    ASSERT_TRUE(h.started());
    // The sell button stays disabled until a holding has been chosen.
    EXPECT_FALSE(h.ok()->isEnabled());
    h.choose(u"600000"_s);
    ASSERT_EQ(h.statusText(), QuoteDone);
    const QString bid1 = h.box(u"textBox_price"_s)->text();
    EXPECT_FALSE(bid1.isEmpty());
    EXPECT_EQ(h.box(u"textBox_num0"_s)->text(), u"250"_s);
    EXPECT_EQ(h.box(u"textBox_num1"_s)->text(), u"250"_s); // the proposal is everything
    EXPECT_TRUE(h.box(u"textBox_num1"_s)->isEnabled());
    EXPECT_TRUE(h.ok()->isEnabled());

    // The quantity is typed in full-width digits, yet the recorded order below carries "150", so
    // the pane converts it before sending.
    h.type(u"textBox_num1"_s, fullWidth(u"150"_s));
    h.confirm();

    ASSERT_EQ(shownTexts(), QStringList{u"浦发银行 600000: 以"_s + bid1 + u"价格卖出150股，交易成功。"_s});
    EXPECT_EQ(m_script.lastArguments(u"DOSellNow"_s), (QStringList{u"600000"_s, u"浦发银行"_s, bid1, u"150"_s,
                                                                   m_account, m_user, u"实时卖出"_s, u"0"_s, u"0"_s}));
    // 250 - 150 = 100 shares remain sellable on the server.
    EXPECT_EQ(sellable(u"600000"_s), 100);
    // The list was reloaded, the fields emptied and the quote panel cleared.
    EXPECT_EQ(h.statusText(), HoldingsDone);
    EXPECT_EQ(h.column(2), QStringList{u"100"_s});
    EXPECT_TRUE(h.box(u"textBox_label"_s)->text().isEmpty());
    EXPECT_TRUE(h.box(u"textBox_num1"_s)->text().isEmpty());
    EXPECT_FALSE(h.ok()->isEnabled());
    EXPECT_EQ(h.pane->template findChild<QLabel *>(u"label_buy1"_s)->text(), u"-"_s);
}

TEST_F(SellPaneTest, QuantityRulesStopTheSaleWithTheirTexts)
{
    hold(u"600000"_s, 300);
    Harness<TFrameSell> h(*s_server, m_user, m_script);
    ASSERT_TRUE(h.started());
    h.choose(u"600000"_s);
    ASSERT_EQ(h.statusText(), QuoteDone);

    const struct
    {
        QString typed;
        QString text;
    } cases[] = {
        {u"  "_s, u"请输入交易数量"_s},        {u"1x0"_s, u"输入错误"_s},
        {u"0"_s, u"数量必须大于0"_s},          {u"-100"_s, u"数量必须大于0"_s},
        {u"400"_s, u"数量不能大于可卖数量"_s},
    };
    // Each case is typed into a cleared box, so no earlier input carries over into the next check.
    for (const auto &c : cases) {
        h.type(u"textBox_num1"_s, c.typed);
        h.confirm();
        EXPECT_EQ(h.statusText(), c.text) << c.typed.toStdString();
    }
    EXPECT_FALSE(orderSent(m_script));
    // Every quantity refusal is reported only in the status line; none of them opens a dialog.
    EXPECT_TRUE(MessageBox::shown().isEmpty());
}

TEST_F(SellPaneTest, LimitDownAndSuspendedStocksShowTheQuoteButCannotBeSold)
{
    hold(u"600000"_s, 300);
    hold(u"000001"_s, 300);
    // The two overrides set different flags. The statuses below show that the first gives the
    // limit-down case and the second the suspended case.
    s_server->world().market.setOverride(u"600000"_s, {std::nullopt, false, false, true});
    s_server->world().market.setOverride(u"000001"_s, {std::nullopt, true, false, false});

    Harness<TFrameSell> sell(*s_server, m_user, m_script);
    ASSERT_TRUE(sell.started());
    sell.choose(u"600000"_s);
    EXPECT_EQ(sell.statusText(), u"跌停不可交易"_s);
    EXPECT_FALSE(sell.ok()->isEnabled());
    EXPECT_FALSE(sell.box(u"textBox_num1"_s)->isEnabled());
    // The quote labels are filled rather than reset to "-", so only trading is refused.
    EXPECT_NE(sell.pane->template findChild<QLabel *>(u"label_sell1"_s)->text(), u"-"_s); // the quote is shown
    sell.choose(u"000001"_s);
    EXPECT_EQ(sell.statusText(), u"停牌不可交易"_s);
    EXPECT_FALSE(sell.ok()->isEnabled());

    // The pre-order pane shares m_script with the first harness and applies the same limit-down
    // rule.
    Harness<TFrameSellpre> pre(*s_server, m_user, m_script);
    ASSERT_TRUE(pre.started());
    pre.choose(u"600000"_s);
    EXPECT_EQ(pre.statusText(), u"跌停不可交易"_s);
    EXPECT_FALSE(pre.ok()->isEnabled());
}

TEST_F(SellPaneTest, AFalseAnswerIsAFailureThatKeepsTheInputs)
{
    hold(u"600000"_s, 300);
    pinAtPreviousClose(u"600000"_s);
    // The proxy returns false in place of the server's answer, which the real server never
    // produces for a valid order.
    m_script.answers[u"DOSellNow"_s] = false;
    m_script.answers[u"DOSellPre"_s] = false;

    Harness<TFrameSell> sell(*s_server, m_user, m_script);
    ASSERT_TRUE(sell.started());
    sell.choose(u"600000"_s);
    sell.type(u"textBox_num1"_s, u"100"_s);
    sell.confirm();
    EXPECT_EQ(sell.statusText(), Failed);
    EXPECT_TRUE(MessageBox::shown().isEmpty());
    EXPECT_EQ(sell.box(u"textBox_label"_s)->text(), u"600000"_s);
    EXPECT_EQ(sell.box(u"textBox_num1"_s)->text(), u"100"_s);
    EXPECT_TRUE(sell.ok()->isEnabled()); // a failed sale may be tried again
    // Nothing reached the real order, so all 300 shares are still sellable.
    EXPECT_EQ(sellable(u"600000"_s), 300);

    Harness<TFrameSellpre> pre(*s_server, m_user, m_script);
    ASSERT_TRUE(pre.started());
    pre.choose(u"600000"_s);
    // Copies the quoted price into the pre-order price box, giving a price that passes the price
    // rules.
    pre.type(u"textBox_price1"_s, pre.box(u"textBox_price"_s)->text());
    pre.type(u"textBox_num1"_s, u"100"_s);
    pre.confirm();
    EXPECT_EQ(pre.statusText(), Failed);
    EXPECT_TRUE(MessageBox::shown().isEmpty());
    EXPECT_EQ(pre.box(u"textBox_num1"_s)->text(), u"100"_s);
    EXPECT_FALSE(pre.box(u"textBox_price1"_s)->text().isEmpty());
    EXPECT_FALSE(pre.ok()->isEnabled()); // until the quantity is accepted again
}

TEST_F(SellPaneTest, AFailedHoldingsQueryIsNotAnEmptyAccount)
{
    hold(u"600000"_s, 300);
    // failure is nullopt for no injected failure, false for a SOAP fault and true for a transport
    // failure. empty replaces the answer with an empty array.
    const struct
    {
        const char *name;
        std::optional<bool> failure;
        bool empty;
        QString text;
    } cases[] = {
        {"SOAP fault", false, false, HoldingsFailed},
        {"transport failure", true, false, NS_service::networkFailureText()},
        {"empty answer", std::nullopt, true, HoldingsDone},
        {"holdings", std::nullopt, false, HoldingsDone},
    };
    for (const auto &c : cases) {
        // Each case gets a fresh script and harness, so an earlier case's injected failure cannot
        // leak into the next.
        ServiceScript script;
        if (c.failure) {
            script.failures[u"ChiGu_getChiGuInfoLst_forSell"_s] = *c.failure;
        }
        if (c.empty) {
            script.answers[u"ChiGu_getChiGuInfoLst_forSell"_s] = NS_service::ArrayOfChiGu_forSellInfo{};
        }
        Harness<TFrameSellpre> h(*s_server, m_user, script);
        ASSERT_TRUE(h.started()) << c.name;
        EXPECT_EQ(h.statusText(), c.text) << c.name;
        // Only an uninjected query yields the one row. An empty answer and the failures all yield
        // none, and only the status text tells them apart.
        EXPECT_EQ(h.list()->topLevelItemCount(), !c.failure && !c.empty ? 1 : 0) << c.name;
        EXPECT_FALSE(h.ok()->isEnabled()) << c.name;
    }
}

TEST_F(SellPaneTest, TransportFailuresShowTheNetworkTextAndLeaveThePaneUsable)
{
    hold(u"600000"_s, 300);
    pinAtPreviousClose(u"600000"_s);
    Harness<TFrameSell> h(*s_server, m_user, m_script);
    ASSERT_TRUE(h.started());

    // The failure is injected after startup, so the holdings query succeeds and only the quote
    // step fails.
    m_script.failures[u"getHangQing_v3"_s] = true;
    h.choose(u"600000"_s);
    EXPECT_EQ(h.statusText(), NS_service::networkFailureText());
    EXPECT_FALSE(h.ok()->isEnabled());

    m_script.failures.clear();
    // Clearing the selection makes the next click select the row anew, so the quote step runs
    // again.
    h.list()->clearSelection();
    h.choose(u"600000"_s);
    ASSERT_EQ(h.statusText(), QuoteDone);
    m_script.failures[u"DOSellNow"_s] = true;
    h.type(u"textBox_num1"_s, u"100"_s);
    h.confirm();
    EXPECT_EQ(h.statusText(), NS_service::networkFailureText());
    EXPECT_TRUE(MessageBox::shown().isEmpty());
    // The button stays enabled after the failed call, so the same inputs can be confirmed again.
    EXPECT_TRUE(h.ok()->isEnabled());

    m_script.failures.clear();
    // Retries with the kept inputs and no failure: one dialog appears, and 300 - 100 = 200 shares
    // remain.
    h.confirm();
    EXPECT_EQ(MessageBox::shown().size(), 1);
    EXPECT_EQ(sellable(u"600000"_s), 200);
}

TEST_F(SellPaneTest, AFailedOrderCallShowsItsTextAndKeepsTheInputs)
{
    hold(u"600000"_s, 300);
    const qint64 pinned = pinAtPreviousClose(u"600000"_s);
    const struct
    {
        const char *name;
        bool transport;
        QString text;
    } cases[] = {
        {"transport", true, u"网络故障，请联系客服：400-600-8780"_s},
        {"SOAP fault", false, Failed},
    };
    // Tries one sell pane's order with its call failing; `price` is typed into the pre-order price box.
    const auto tryOrder = [&]<class Pane>(std::type_identity<Pane>, const QString &operation, const QString &price) {
        // The pane type comes in as a std::type_identity argument so the templated lambda can
        // deduce it. An empty price skips the price box, which only the pre-order pane has.
        for (const auto &c : cases) {
            SCOPED_TRACE(operation.toStdString() + ", " + c.name);
            MessageBox::clearShown();
            ServiceScript script;
            Harness<Pane> h(*s_server, m_user, script);
            ASSERT_TRUE(h.started());
            h.choose(u"600000"_s);
            ASSERT_EQ(h.statusText(), QuoteDone);
            if (!price.isEmpty()) {
                h.type(u"textBox_price1"_s, price);
            }
            h.type(u"textBox_num1"_s, u"100"_s);
            // The failure is set only after the inputs are typed, so startup and the quote step
            // succeed and only the order call fails.
            script.failures[operation] = c.transport;
            h.confirm();

            // Exactly one recorded call shows that the pane sent the order once and did not retry
            // it.
            EXPECT_EQ(script.argumentsOf(operation).size(), 1) << "the order was tried";
            EXPECT_EQ(h.statusText(), c.text);
            EXPECT_TRUE(MessageBox::shown().isEmpty());
            EXPECT_EQ(h.box(u"textBox_label"_s)->text(), u"600000"_s);
            EXPECT_EQ(h.box(u"textBox_num1"_s)->text(), u"100"_s);
            if (!price.isEmpty()) {
                EXPECT_EQ(h.box(u"textBox_price1"_s)->text(), price);
            }
            EXPECT_EQ(h.list()->selectedItems().value(0), h.row(u"600000"_s));
            EXPECT_EQ(sellable(u"600000"_s), 300);
        }
    };
    tryOrder(std::type_identity<TFrameSell>(), u"DOSellNow"_s, QString());
    // The pinned price in hundredths becomes a two-decimal text, for example 1025 becoming
    // "10.25", equal to the previous close and so inside the limits.
    tryOrder(std::type_identity<TFrameSellpre>(), u"DOSellPre"_s, QString::number(double(pinned) / 100, 'f', 2));
}

TEST_F(SellPaneTest, AnOrderGoesOnlyForTheAccountThePaneShows)
{
    hold(u"600000"_s, 300);
    pinAtPreviousClose(u"600000"_s);
    Harness<TFrameSell> h(*s_server, m_user, m_script);
    ASSERT_TRUE(h.started());
    h.choose(u"600000"_s);
    h.type(u"textBox_num1"_s, u"100"_s);

    // Another window made current an account this pane does not list: it cannot be traded here, so the
    // pane's own account becomes current again.
    const NS_service::AccountInfo shown = h.client.operatorInfo.currentAccount;
    NS_service::AccountInfo other = shown;
    // Adding 1000 gives an ID that is not among the accounts the pane lists.
    other.accountID = shown.accountID + 1000;
    h.client.operatorInfo.currentAccount = other;
    h.confirm();

    EXPECT_FALSE(m_script.arguments.contains(u"DOSellNow"_s));
    EXPECT_EQ(h.client.operatorInfo.currentAccount, shown);
    EXPECT_EQ(h.statusText(),
              u"账户已变更为"_s + shown.accountName.value_or(QString()) + u"，委托未发出，请确认后重新提交。"_s);
    // Besides restoring its own account, the pane empties the chosen holding's code field.
    EXPECT_TRUE(h.box(u"textBox_label"_s)->text().isEmpty());
    EXPECT_EQ(sellable(u"600000"_s), 300);
}

TEST_F(SellPaneTest, AListedAccountMadeCurrentElsewhereIsFollowedAndNothingIsSold)
{
    hold(u"600000"_s, 300);
    pinAtPreviousClose(u"600000"_s);
    // A second account in the box, as for a user with a contest account.
    NS_service::AccountInfo second;
    // The adjustment copies the first account, shifts its ID by 1000 and renames it, so the box
    // lists two accounts when the pane opens.
    Harness<TFrameSell> h(*s_server, m_user, m_script, [&](Option::OperatorInfo &info) {
        second = info.accounts.at(0);
        second.accountID += 1000;
        second.accountName = u"比赛"_s;
        info.accounts.append(second);
    });
    ASSERT_TRUE(h.started());
    auto *box = h.widget<QComboBox>(u"ComboBox_accountName"_s);
    ASSERT_EQ(box->currentIndex(), 0);
    h.choose(u"600000"_s);
    h.type(u"textBox_num1"_s, u"100"_s);

    h.client.operatorInfo.currentAccount = second; // joining a team made it current
    h.confirm();

    EXPECT_FALSE(m_script.arguments.contains(u"DOSellNow"_s));
    EXPECT_EQ(box->currentIndex(), 1);
    EXPECT_EQ(h.client.operatorInfo.currentAccount, second);
    EXPECT_EQ(h.statusText(), u"账户已变更为比赛，委托未发出，请确认后重新提交。"_s);
    // After following the switch, the pane requests holdings for the second account, passing its
    // ID as the only argument.
    EXPECT_EQ(m_script.lastArguments(u"ChiGu_getChiGuInfoLst_forSell"_s),
              QStringList{QString::number(second.accountID)});
    EXPECT_EQ(sellable(u"600000"_s), 300);
}

TEST_F(SellPaneTest, PreOrderTakesAFullWidthPriceAndIsPendingOnTheServer)
{
    hold(u"600000"_s, 300);
    hold(u"000001"_s, 200);
    const qint64 previous = pinAtPreviousClose(u"600000"_s);
    // About 5% above the market, so it stays pending; one decimal place, typed with a trailing zero.
    const qint64 tenths = (previous * 105 / 100 + 5) / 10 | 1;
    const QString typed = QString::number(double(tenths) / 10.0, 'f', 2); // "x.y0"
    const QString general = QString::number(double(tenths) / 10.0, 'f', 1);

    const QLocale saved;
    // With a comma locale as the default, the test shows that the pane still reads and sends the
    // price with a '.' decimal point.
    QLocale::setDefault(QLocale(QLocale::German, QLocale::Germany)); // "," would be the decimal point there
    Harness<TFrameSellpre> h(*s_server, m_user, m_script);
    ASSERT_TRUE(h.started());
    h.choose(u"600000"_s);
    ASSERT_EQ(h.statusText(), QuoteDone);
    EXPECT_TRUE(h.box(u"textBox_price1"_s)->isEnabled());
    EXPECT_FALSE(h.box(u"textBox_price"_s)->text().isEmpty());

    // Leaving the box writes the half-width price back; it is kept when another holding is chosen.
    h.type(u"textBox_price1"_s, fullWidth(typed));
    h.choose(u"000001"_s);
    EXPECT_EQ(h.box(u"textBox_price1"_s)->text(), typed);
    h.choose(u"600000"_s);

    h.type(u"textBox_num1"_s, u"300"_s);
    h.confirm();
    QLocale::setDefault(saved);

    EXPECT_EQ(m_script.lastArguments(u"DOSellPre"_s),
              (QStringList{u"600000"_s, u"浦发银行"_s, general, u"300"_s, m_account, m_user, u"0"_s}));
    ASSERT_EQ(shownTexts(), QStringList{u"浦发银行 600000: 以"_s + general + u"价格卖出300股，下单成功。"_s});
    EXPECT_EQ(h.statusText(), HoldingsDone);
    EXPECT_EQ(h.row(u"600000"_s)->text(2), u"0"_s); // the shares are frozen for the pre-order
    EXPECT_TRUE(h.box(u"textBox_price1"_s)->text().isEmpty());

    const NS_service::ArrayOfCheDanInfo orders = m_service->MaiDan_getlist(m_account);
    ASSERT_EQ(orders.size(), 1);
    EXPECT_EQ(orders[0].label, u"600000"_s);
    EXPECT_EQ(orders[0].guPiaoCount, 300);
    EXPECT_EQ(orders[0].leibie, u"埋卖"_s);
    // The server stored the same value as the tenths computed above.
    EXPECT_DOUBLE_EQ(orders[0].preSellPrice.toDouble(), double(tenths) / 10.0);
}

TEST_F(SellPaneTest, PreOrderPriceRulesStopTheOrderWithTheirTexts)
{
    hold(u"600000"_s, 300);
    const qint64 previous = pinAtPreviousClose(u"600000"_s);
    Harness<TFrameSellpre> h(*s_server, m_user, m_script);
    ASSERT_TRUE(h.started());
    h.choose(u"600000"_s);
    ASSERT_EQ(h.statusText(), QuoteDone);

    const struct
    {
        QString price;
        QString text;
    } cases[] = {
        {u" "_s, u"请输入交易价格"_s},
        {u"abc"_s, u"价格错误"_s},
        {u"1e999"_s, u"价格错误"_s},
        {u"0"_s, u"价格不能为0"_s},
        {QString::number(double(previous) * 1.2 / 100.0, 'f', 2), u"价格不能超出涨跌幅度"_s},
        {QString::number(double(previous) * 0.8 / 100.0, 'f', 2), u"价格不能超出涨跌幅度"_s},
    };
    for (const auto &c : cases) {
        // The price is judged first: whatever the quantity, a bad price says so.
        for (const QString &quantity : {u"100"_s, u"400"_s, u"x"_s, u" "_s}) {
            h.type(u"textBox_price1"_s, c.price);
            h.type(u"textBox_num1"_s, quantity);
            h.confirm();
            EXPECT_EQ(h.statusText(), c.text) << c.price.toStdString() << " / " << quantity.toStdString();
        }
    }
    EXPECT_FALSE(orderSent(m_script));
    // A direct query confirms that no pre-order exists on the server.
    EXPECT_TRUE(m_service->MaiDan_getlist(m_account).isEmpty());
}

TEST(SellPaneGateTest, OutsideTheirHoursThePanesCloseThemselves)
{
    // This test has no SellPaneTest fixture, so it turns on MessageBox test mode and builds its
    // own server.
    MessageBox::setTestMode(true);
    // The server clock is fixed at 16:00 in UTC+8, after the real-time hours quoted in the first
    // dialog and inside the processing window quoted in the second.
    SimServerFixture server(u"fixed:2026-12-09T16:00:00+08:00"_s);
    server.addUser(u"evening"_s, Password);
    ServiceScript script;
    {
        MessageBox::clearShown();
        Harness<TFrameSell> h(server, u"evening"_s, script);
        // The pane closes itself; the harness's observer counts that close.
        ASSERT_TRUE(waitFor([&] { return h.observer.closes == 1; }));
        EXPECT_EQ(
            shownTexts(),
            QStringList{
                u"非交易时间，不能实时买入（卖出），请使用埋单买入（卖出）\n交易时间：9:30-11:30  13:00-15:00"_s});
    }
    {
        MessageBox::clearShown();
        Harness<TFrameSellpre> h(server, u"evening"_s, script);
        ASSERT_TRUE(waitFor([&] { return h.observer.closes == 1; }));
        EXPECT_EQ(shownTexts(),
                  QStringList{u"服务器正在进行数据处理，不能进行埋单买卖！\n数据处理时间：15:00 - 17:00"_s});
    }
    // Each pane asked for the trading flags and nothing more: no holdings query, no quote.
    const QString flags = u"getJiaoYiShiJianControlInfo"_s;
    // The calls list the flags query once per pane, in the order the panes opened, and nothing
    // else.
    EXPECT_EQ(script.calls, (QStringList{flags, flags}));
}

// The keyboard alone sells: the pane opens with the focus in its first input, Enter in 卖出数量 confirms as
// the button does, and Enter in the pre-order price box only moves on.
TEST_F(SellPaneTest, EnterInTheQuantityBoxConfirmsTheSale)
{
    hold(u"600000"_s, 300);
    pinAtPreviousClose(u"600000"_s);
    {
        Harness<TFrameSell> h(*s_server, m_user, m_script);
        // Focus is checked right after opening, before the holdings query ends.
        EXPECT_EQ(h.pane->focusWidget(), h.widget<QComboBox>(u"ComboBox_accountName"_s));
        ASSERT_TRUE(h.started());
        h.choose(u"600000"_s);
        ASSERT_EQ(h.statusText(), QuoteDone);
        const QString bid1 = h.box(u"textBox_price"_s)->text();
        h.type(u"textBox_num1"_s, u"100"_s);
        // Return in the quantity box sends the order with the quoted bid, just as the button does.
        QTest::keyClick(h.box(u"textBox_num1"_s), Qt::Key_Return);
        EXPECT_EQ(m_script.lastArguments(u"DOSellNow"_s),
                  (QStringList{u"600000"_s, u"浦发银行"_s, bid1, u"100"_s, m_account, m_user, u"实时卖出"_s, u"0"_s,
                               u"0"_s}));
        EXPECT_EQ(shownTexts(), QStringList{u"浦发银行 600000: 以"_s + bid1 + u"价格卖出100股，交易成功。"_s});
    }
    MessageBox::clearShown();
    {
        Harness<TFrameSellpre> h(*s_server, m_user, m_script);
        ASSERT_TRUE(h.started());
        h.choose(u"600000"_s);
        ASSERT_EQ(h.statusText(), QuoteDone);
        const QString price = h.box(u"textBox_price"_s)->text();
        h.type(u"textBox_price1"_s, price);
        QTest::keyClick(h.box(u"textBox_price1"_s), Qt::Key_Return);
        // Enter in the price box sends nothing; only Enter in the quantity box confirms.
        EXPECT_FALSE(m_script.arguments.contains(u"DOSellPre"_s)) << "Enter in the price box only moves on";
        h.type(u"textBox_num1"_s, u"200"_s);
        // Key_Enter, the keypad key, confirms as well, so both Enter keys are accepted.
        QTest::keyClick(h.box(u"textBox_num1"_s), Qt::Key_Enter);
        const QStringList sent = m_script.lastArguments(u"DOSellPre"_s);
        EXPECT_EQ(sent.value(3), u"200"_s);
        // The first block's dialog was cleared before this block, so exactly one dialog comes from
        // the pre-order.
        EXPECT_EQ(shownTexts().size(), 1);
    }
}
