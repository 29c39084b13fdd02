// The work pane base: the unit of work, status line, trading-time gate, price band, level checks and the
// account box.
#include "ClientContext.h"
#include "MessageBox.h"
#include "ScriptedService.h"
#include "SimServerFixture.h"
#include "TFrameBase.h"

#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTest>

#include <gtest/gtest.h>

#include <cmath>

using namespace Qt::StringLiterals;
using NS_service::AccountInfo;
using NS_service::STRUCTExV3;
using NS_service::TXSDecimal;

namespace {

// Every status text the pane shows is preceded by this prefix.
const QString Prefix = u"→明沼模拟炒股操作提示:"_s;
const QString FlagsError = u"获取控制状态信息错误！"_s;
const QString RealTimeRefusal =
    u"非交易时间，不能实时买入（卖出），请使用埋单买入（卖出）\n交易时间：9:30-11:30  13:00-15:00"_s;
const QString PreOrderRefusal = u"服务器正在进行数据处理，不能进行埋单买卖！\n数据处理时间：15:00 - 17:00"_s;
const QString ShortRefusal =
    u"非交易时间，不能卖空（平仓）操作，请使用埋单买入（卖出）\n交易时间：9:30-11:30  13:00-15:00"_s;

// A pane with one unit of work: fetch the control flags; reports through the status line.
class ProbePane : public TFrameBase
{
public:
    using TFrameBase::firstInput;
    using TFrameBase::setEnterConfirms;
    using TFrameBase::TFrameBase;

    // Counts how many times the work's completion was reached. Each test expects exactly one per
    // start.
    int doneCalls = 0;

    // Synchronous: the work and OnBackWorkDone have both run before start returns.
    void start()
    {
        ShowStatus(u"获取控制状态..."_s);
        message.code = 1;
        worker->DoBackWork();
    }

    void DoBackWork() override
    {
        try {
            // No answer counts as a failure even when no exception is thrown.
            message.ok = service()->getJiaoYiShiJianControlInfo().has_value();
            message.text = message.ok ? u"完成"_s : u"操作失败"_s;
        } catch (const NS_service::TransportError &) {
            message.ok = false;
            message.text = NS_service::networkFailureText();
        } catch (const NS_service::ServiceFault &) {
            message.ok = false;
            message.text = u"操作失败"_s;
        }
        worker->OnBackWorkDone();
    }

    void OnBackWorkDone() override
    {
        ++doneCalls;
        ShowStatus(message.text);
    }
};

// The pane member is declared last, so it is destroyed before the status label and panel it was
// given.
struct Pane
{
    explicit Pane(const QString &address, const QString &name = u"FrameOther"_s) : client(address)
    {
        pane = std::make_unique<ProbePane>(&panel, nullptr, &status, client.context);
        pane->setObjectName(name);
    }
    ClientContext client;
    QWidget panel;
    QLabel status;
    std::unique_ptr<ProbePane> pane;
};

// Only the label and the previous close are filled in, the two fields the price band uses.
STRUCTExV3 quoteOf(const QString &label, const QString &lastClose)
{
    STRUCTExV3 quote;
    quote.m_szLabel = label;
    quote.m_fLastClose = TXSDecimal(lastClose);
    return quote;
}

QList<TXSDecimal> decimals(const QStringList &texts)
{
    QList<TXSDecimal> out;
    for (const QString &text : texts) {
        out.append(TXSDecimal(text));
    }
    return out;
}

class FrameBaseTest : public ::testing::Test
{
protected:
    // In test mode message boxes are recorded for shownTexts instead of being displayed, so gate
    // refusals can be compared without blocking.
    void SetUp() override { MessageBox::setTestMode(true); }
    void TearDown() override { MessageBox::setTestMode(false); }

    static QStringList shownTexts()
    {
        QStringList texts;
        for (const MessageBox::Shown &shown : MessageBox::shown()) {
            texts.append(shown.text);
        }
        return texts;
    }
};

} // namespace

// A new pane already shows the ready text, sits 5 pixels from the top in a cream colour, has an
// empty message, and uses itself as its worker.
TEST_F(FrameBaseTest, NewPaneIsReadyCreamAndFiveFromTheTop)
{
    Pane p(ClientContext::closedAddress());
    EXPECT_EQ(p.status.text(), Prefix + u"就绪"_s);
    EXPECT_EQ(p.pane->y(), 5);
    EXPECT_EQ(p.pane->palette().color(QPalette::Window), QColor(255, 251, 240));
    EXPECT_EQ(p.pane->message.code, 0);
    EXPECT_FALSE(p.pane->message.ok);
    EXPECT_EQ(p.pane->worker, p.pane.get());
}

// Success and transport failure both end in exactly one OnBackWorkDone. The failure text ends with
// the support telephone from the service settings.
TEST_F(FrameBaseTest, UnitOfWorkEndsInOnBackWorkDoneOnSuccessAndTransportFailure)
{
    SimServerFixture server;
    Pane good(server.url());
    good.pane->start();
    EXPECT_EQ(good.pane->doneCalls, 1);
    EXPECT_TRUE(good.pane->message.ok);
    EXPECT_EQ(good.status.text(), Prefix + u"完成"_s);

    Pane broken(ClientContext::closedAddress());
    broken.pane->start();
    EXPECT_EQ(broken.pane->doneCalls, 1);
    EXPECT_FALSE(broken.pane->message.ok);
    EXPECT_EQ(broken.status.text(),
              Prefix + u"网络故障，请联系客服："_s + NS_service::ServiceSettings::values().supportTelephone);
}

// A test's factory serves every call of the pane, the base's own included, with the logged-in name; an empty
// one restores the real proxy.
TEST_F(FrameBaseTest, ServiceFactoryServesEveryCallWithTheLoggedInName)
{
    Pane p(ClientContext::closedAddress());
    p.client.operatorInfo.loginName = u"张三"_s;
    ServiceScript script;
    script.answers[u"getJiaoYiShiJianControlInfo"_s] =
        std::optional<NS_service::JiaoYiShiJianControlInfo>(NS_service::JiaoYiShiJianControlInfo{});
    QStringList names;
    p.pane->setServiceFactory([&](const QString &userName) {
        names << userName;
        return std::make_unique<ScriptedService>(NS_service::GetServiceSoap(userName), script);
    });

    p.pane->start();
    EXPECT_TRUE(p.pane->message.ok);
    // CheckTradingTime fetches the flags through the same factory, which makes two calls under the
    // login name.
    EXPECT_TRUE(p.pane->CheckTradingTime());
    EXPECT_EQ(names, (QStringList{u"张三"_s, u"张三"_s}));
    EXPECT_EQ(script.calls.size(), 2);

    p.pane->setServiceFactory({});
    p.pane->start();
    EXPECT_FALSE(p.pane->message.ok);
    // After clearing, the script sees no further call, so the failing fetch went to the real
    // proxy.
    EXPECT_EQ(script.calls.size(), 2);
}

// The gate against a real service at three moments, for the six trading panes and another one.
TEST_F(FrameBaseTest, TradingTimeGateFollowsTheServersFlags)
{
    const QStringList names{u"FrameBuy"_s,     u"FrameSell"_s,     u"FrameBuypre"_s, u"FrameSellpre"_s,
                            u"FrameMaiKong"_s, u"FramePingCang"_s, u"FrameChiGu"_s};
    struct Moment
    {
        QString clock;
        // Matched by position with the names above. FrameChiGu is never refused at any of the
        // three moments.
        QStringList refusals; // per name, empty = allowed
    };
    const QList<Moment> moments{
        {u"fixed:2026-12-09T10:00:00+08:00"_s, {{}, {}, {}, {}, {}, {}, {}}},
        {u"fixed:2026-12-09T16:00:00+08:00"_s,
         {RealTimeRefusal, RealTimeRefusal, PreOrderRefusal, PreOrderRefusal, ShortRefusal, ShortRefusal, {}}},
        {u"fixed:2026-12-12T10:00:00+08:00"_s, // a Saturday: pre-orders only
         {RealTimeRefusal, RealTimeRefusal, {}, {}, ShortRefusal, ShortRefusal, {}}},
    };
    for (const Moment &moment : moments) {
        // Each moment gets its own server with a fixed clock, so the flags follow that moment.
        SimServerFixture server(moment.clock);
        for (int i = 0; i < names.size(); ++i) {
            SCOPED_TRACE(QString(moment.clock + u' ' + names.at(i)).toStdString());
            MessageBox::clearShown();
            Pane p(server.url(), names.at(i));
            const bool allowed = moment.refusals.at(i).isEmpty();
            EXPECT_EQ(p.pane->CheckTradingTime(), allowed);
            EXPECT_EQ(shownTexts(), allowed ? QStringList() : QStringList{moment.refusals.at(i)});
        }
    }

    const QString closed = ClientContext::closedAddress();
    // Without a server, every pane is refused and shows only the flags error.
    for (const QString &name : names) {
        SCOPED_TRACE(name.toStdString());
        MessageBox::clearShown();
        Pane p(closed, name);
        EXPECT_FALSE(p.pane->CheckTradingTime());
        EXPECT_EQ(shownTexts(), QStringList{FlagsError});
    }
}

TEST(FrameBaseGate, ManageOverridesBuySell)
{
    NS_service::JiaoYiShiJianControlInfo flags;
    flags.BuySell = 1;
    flags.preBuySell = 1;
    flags.Manage = 1;
    QString refusal;
    // With these flags, real-time buying and pre-order selling are both refused, and a pane
    // outside the trading set is allowed with its refusal text cleared.
    EXPECT_FALSE(TFrameBase::tradingAllowed(u"FrameBuy"_s, flags, &refusal));
    EXPECT_EQ(refusal, RealTimeRefusal);
    EXPECT_FALSE(TFrameBase::tradingAllowed(u"FrameSellpre"_s, flags, &refusal));
    EXPECT_TRUE(TFrameBase::tradingAllowed(u"FrameYingKui"_s, flags, &refusal));
    EXPECT_TRUE(refusal.isEmpty());
}

TEST(FrameBasePriceBand, EdgesInExtendedPrecision)
{
    struct Case
    {
        const char16_t *label;
        long double base;
        double price;
        bool accepted;
    };
    // With base 10, the plain band keeps 9.01 to 11.00 and rejects 9.00. Names with ST, with or
    // without the star, narrow it to about 9.5 to 10.5. A zero or negative base and a NaN price
    // are always rejected.
    const Case cases[] = {
        {u"000001", 10.0L, 8.99, false},         {u"000001", 10.0L, 9.00, false},  {u"000001", 10.0L, 9.01, true},
        {u"000001", 10.0L, 10.99, true},         {u"000001", 10.0L, 11.00, true},  {u"000001", 10.0L, 11.01, false},
        {u"*ST国华", 10.0L, 9.49, false},        {u"*ST国华", 10.0L, 9.51, true},  {u"*ST国华", 10.0L, 10.49, true},
        {u"*ST国华", 10.0L, 10.51, false},       {u"ST国华", 10.0L, 10.51, false}, {u"ST国华", 10.0L, 10.49, true},
        {u"000001", 0.0L, 0.0, false},           {u"000001", 0.0L, 1.0, false},    {u"000001", -10.0L, -10.0, false},
        {u"000001", 10.0L, std::nan(""), false},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(QString::fromUtf16(c.label).toStdString() + " " + std::to_string(c.price));
        EXPECT_EQ(TFrameBase::priceInBand(QString::fromUtf16(c.label), c.base, c.price), c.accepted);
    }
}

// On a trading morning the band is centred on the quote's previous close. A close of "--" or "0"
// rejects every price.
TEST_F(FrameBaseTest, PriceBandInTradingHoursUsesThePreviousClose)
{
    SimServerFixture server; // a trading morning
    Pane p(server.url());
    const STRUCTExV3 quote = quoteOf(u"600000"_s, u"10.00"_s);
    EXPECT_TRUE(p.pane->CheckPriceBand(quote, 11.00));
    EXPECT_FALSE(p.pane->CheckPriceBand(quote, 9.00));
    EXPECT_FALSE(p.pane->CheckPriceBand(quoteOf(u"600000"_s, u"--"_s), 10.0));
    EXPECT_FALSE(p.pane->CheckPriceBand(quoteOf(u"600000"_s, u"0"_s), 10.0));
}

// Outside the session the band uses the last price stored on the server: 5 percent above passes
// and 20 percent above fails. An unknown code or an offline pane is rejected without a message
// box.
TEST_F(FrameBaseTest, PriceBandOutsideHoursUsesTheStoredLastPrice)
{
    SimServerFixture server(u"fixed:2026-12-12T10:00:00+08:00"_s);
    Pane p(server.url());
    const QString stored =
        NS_service::GetServiceSoap(QString(), server.url())->getHangQingDB_NewerChengJiaoJG(u"000001"_s);
    const double base = stored.toDouble();
    ASSERT_GT(base, 0.0);
    // The quote's own previous close plays no part outside the session.
    const STRUCTExV3 quote = quoteOf(u"000001"_s, u"1000.00"_s);
    EXPECT_TRUE(p.pane->CheckPriceBand(quote, base * 1.05));
    EXPECT_FALSE(p.pane->CheckPriceBand(quote, base * 1.2));
    EXPECT_FALSE(p.pane->CheckPriceBand(quoteOf(u"999999"_s, u"10.00"_s), 10.0)); // no stored price

    Pane offline(ClientContext::closedAddress());
    EXPECT_FALSE(offline.pane->CheckPriceBand(quote, base));
    EXPECT_TRUE(MessageBox::shown().isEmpty());
}

TEST(FrameBaseLevels, EmptySidesAndDamagedQuotes)
{
    // "0.00" counts as empty just as "0" does.
    const QStringList zeros{u"0"_s, u"0.00"_s, u"0"_s, u"0"_s, u"0"_s};
    const QStringList prices{u"10.01"_s, u"10.02"_s, u"0"_s, u"0"_s, u"0"_s};
    STRUCTExV3 quote;
    quote.m_fSellPrice = decimals(zeros);
    quote.m_fBuyPrice = decimals(zeros);
    EXPECT_TRUE(TFrameBase::AllLevelsEmpty(quote));
    EXPECT_TRUE(TFrameBase::AskLevelsEmpty(quote));
    EXPECT_TRUE(TFrameBase::BidLevelsEmpty(quote));

    quote.m_fBuyPrice = decimals(prices);
    EXPECT_FALSE(TFrameBase::AllLevelsEmpty(quote));
    EXPECT_TRUE(TFrameBase::AskLevelsEmpty(quote));
    EXPECT_FALSE(TFrameBase::BidLevelsEmpty(quote));

    // Missing or short sides count their missing levels as empty, so a damaged quote is never tradable.
    STRUCTExV3 damaged;
    EXPECT_TRUE(TFrameBase::AllLevelsEmpty(damaged));
    damaged.m_fSellPrice = decimals({u"0"_s, u"0"_s});
    // Two zero ask levels are still empty. The bid side has a nonzero fifth level, so it is not
    // empty even with extra entries.
    damaged.m_fBuyPrice = decimals({u"0"_s, u"0"_s, u"0"_s, u"0"_s, u"9.99"_s, u"9.98"_s});
    EXPECT_TRUE(TFrameBase::AskLevelsEmpty(damaged));
    EXPECT_FALSE(TFrameBase::BidLevelsEmpty(damaged));
}

// Only the lower- and upper-case spellings match. Mixed case, trailing space or an empty text are
// not VIP.
TEST(FrameBaseVip, ExactTextsOnly)
{
    EXPECT_TRUE(TFrameBase::IsVipAccount(u"vip账户"_s));
    EXPECT_TRUE(TFrameBase::IsVipAccount(u"VIP账户"_s));
    EXPECT_FALSE(TFrameBase::IsVipAccount(u"Vip账户"_s));
    EXPECT_FALSE(TFrameBase::IsVipAccount(u"vip账户 "_s));
    EXPECT_FALSE(TFrameBase::IsVipAccount(u"普通账户"_s));
    EXPECT_FALSE(TFrameBase::IsVipAccount(QString()));
}

TEST_F(FrameBaseTest, AccountBoxPicksTheLastVipAccountForMembersOnly)
{
    const auto account = [](quint32 id, const QString &name, const QString &type) {
        AccountInfo info;
        info.accountID = id;
        info.accountName = name;
        info.accountType = type;
        return info;
    };
    const QList<AccountInfo> accounts{account(1, u"普通一"_s, u"普通账户"_s), account(2, u"贵宾一"_s, u"vip账户"_s),
                                      account(3, u"贵宾二"_s, u"VIP账户"_s), account(4, u"普通二"_s, u"普通账户"_s)};
    struct Case
    {
        qint32 level;
        QList<AccountInfo> accounts;
        int selected;
    };
    // Level 1 selects the last VIP account, index 2, whose type is spelled in capitals. Other
    // levels, or a member without a VIP account, get index 0.
    const QList<Case> cases{
        {1, accounts, 2},
        {0, accounts, 0},
        {2, accounts, 0},
        {1, {accounts.at(0), accounts.at(3)}, 0}, // a member without a VIP account
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.level);
        Pane p(ClientContext::closedAddress());
        p.client.operatorInfo.huiyuanDengji = c.level;
        p.client.operatorInfo.accounts = c.accounts;
        QComboBox box;
        int changes = 0;
        // Counts index signals so the test can check that filling the box changes the index
        // without emitting one.
        QObject::connect(&box, &QComboBox::currentIndexChanged, &box, [&changes] { ++changes; });
        p.pane->fillAccountBox(&box);
        EXPECT_EQ(box.count(), c.accounts.size());
        EXPECT_EQ(box.currentIndex(), c.selected);
        EXPECT_EQ(p.client.operatorInfo.currentAccount, c.accounts.at(c.selected));
        EXPECT_EQ(changes, 0) << "filling is not a user's choice";
    }

    Pane none(ClientContext::closedAddress());
    none.client.operatorInfo.currentAccount = accounts.at(1);
    QComboBox box;
    box.addItem(u"旧的"_s);
    // With no accounts the box is cleared and the current account is reset to empty.
    none.pane->fillAccountBox(&box);
    EXPECT_EQ(box.count(), 0);
    EXPECT_EQ(none.client.operatorInfo.currentAccount, AccountInfo{});
}

TEST_F(FrameBaseTest, AccountMatchesOnlyWhileNoOtherWindowChangedIt)
{
    Pane p(ClientContext::closedAddress());
    AccountInfo first, second;
    first.accountID = 10001;
    first.accountName = u"免费账户"_s;
    second.accountID = 10002;
    second.accountName = u"VIP账户"_s;
    p.client.operatorInfo.accounts = {first, second};
    QComboBox box;
    p.pane->fillAccountBox(&box);
    EXPECT_TRUE(p.pane->accountMatches(&box));
    // Changing the shared operator's account from elsewhere makes this pane's box stale. An empty
    // box never matches.
    p.client.operatorInfo.setCurrentAccountIndex(1); // another pane chose the other account
    EXPECT_FALSE(p.pane->accountMatches(&box));
    QComboBox empty;
    EXPECT_FALSE(p.pane->accountMatches(&empty));
}

TEST(FrameBaseWire, NumbersArePlainDecimalsWithAPointAndTheShortestText)
{
    const QLocale previous;
    // A German default locale would write a decimal comma. The wire form must stay independent of
    // the locale, show no exponent even for 1e6 or 1e-5, and turn NaN into empty text.
    QLocale::setDefault(QLocale(QLocale::German));
    const std::pair<double, QString> cases[] = {
        {10.5, u"10.5"_s},         {10.0, u"10"_s},           {0.01, u"0.01"_s},       {12.34, u"12.34"_s},
        {100000.0, u"100000"_s},   {1000000.0, u"1000000"_s}, {0.00001, u"0.00001"_s}, {2500000.5, u"2500000.5"_s},
        {std::nan(""), QString()}, // no number, no text: never "nan" on the wire
    };
    for (const auto &[value, text] : cases) {
        EXPECT_EQ(TFrameBase::wireNumber(value), text) << value;
    }
    // The previous default is restored so later tests format numbers as before.
    QLocale::setDefault(previous);
}

// A pane is no dialog: it presses a focused button on Enter itself, lets its last box confirm, and takes the
// keyboard when it opens.
TEST(FrameBaseKeyboard, FocusOnOpeningAndEnterPressesButtons)
{
    Pane p(u"http://127.0.0.1:9/"_s);
    auto *disabled = new QLineEdit(p.pane.get());
    disabled->setEnabled(false);
    auto *first = new QLineEdit(p.pane.get());
    auto *last = new QLineEdit(p.pane.get());
    auto *ok = new QPushButton(u"确定"_s, p.pane.get());
    auto *other = new QPushButton(u"返回"_s, p.pane.get());
    int okClicks = 0;
    int otherClicks = 0;
    QObject::connect(ok, &QPushButton::clicked, p.pane.get(), [&] { ++okClicks; });
    QObject::connect(other, &QPushButton::clicked, p.pane.get(), [&] { ++otherClicks; });
    p.pane->setEnterConfirms(last, ok);
    p.panel.show();

    // Opening gives focus to the first enabled input and skips the disabled box created before it.
    EXPECT_EQ(p.pane->focusWidget(), first) << "the first enabled input, not the disabled one before it";

    struct Case
    {
        const char *what;
        QWidget *receiver;
        Qt::Key key;
        int okClicks;
        int otherClicks;
    };
    // The click counts are cumulative. Enter in the last box presses the confirming button, Enter
    // on a button presses that button, and any other key does nothing.
    const Case cases[] = {
        {"Enter in a box that is not the last", first, Qt::Key_Return, 0, 0},
        {"Enter in the last box", last, Qt::Key_Return, 1, 0},
        {"keypad Enter in the last box", last, Qt::Key_Enter, 2, 0},
        {"Enter on the other button", other, Qt::Key_Return, 2, 1},
        {"Enter on the confirming button", ok, Qt::Key_Enter, 3, 1},
        {"another key on a button", other, Qt::Key_A, 3, 1},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        QTest::keyClick(c.receiver, c.key);
        EXPECT_EQ(okClicks, c.okClicks);
        EXPECT_EQ(otherClicks, c.otherClicks);
    }

    // A disabled confirming button is not pressed, from the box or otherwise.
    ok->setEnabled(false);
    // Once disabled, the confirming button is not pressed from the last box either, so the count
    // stays at 3.
    QTest::keyClick(last, Qt::Key_Return);
    EXPECT_EQ(okClicks, 3);
}

// With only a label there is no input to focus, so the pane opens with nothing focused.
TEST(FrameBaseKeyboard, PaneWithoutInputsOpensWithoutFocus)
{
    Pane p(u"http://127.0.0.1:9/"_s);
    new QLabel(u"只读"_s, p.pane.get());
    p.panel.show();
    EXPECT_EQ(p.pane->firstInput(), nullptr);
    EXPECT_EQ(p.pane->focusWidget(), nullptr);
}
