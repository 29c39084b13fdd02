// The short-sell pane (FrameMaiKong) and the close-short pane (FramePingCang) against a real simserver on
// loopback, and the service's own short-sale rules. A forwarding proxy records what the panes send and
// replaces single answers the real server cannot give (a false answer, an unknown check answer, a quote
// with exact figures, a failing call).
#include "ClientContext.h"
#include "MessageBox.h"
#include "PaneHarness.h"
#include "ServiceSoap.h"
#include "SimServerFixture.h"
#include "TFrameMaiKong.h"
#include "TFramePingCang.h"
#include "UrlOpener.h"

#include <QComboBox>
#include <QCoreApplication>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTest>
#include <QTimer>
#include <QTreeWidget>

#include <gtest/gtest.h>

#include <type_traits>

using namespace Qt::StringLiterals;
using NS_service::STRUCTExV3;
using NS_service::TXSDecimal;

namespace {

const QString Password = u"secret123"_s;
const QString QuoteDone = u"获取个股实时行情完成。"_s;
const QString ListDone = u"获取卖空数据...完成。"_s;
const QString NoVip = u"没有VIP账户，不能进行此操作。"_s;
const QString Failed = u"操作失败"_s;
/// A stock no test account holds, quoted near 38.94.
const QString Shorted = u"600036"_s;

QString fullWidth(const QString &text)
{
    QString out;
    for (const QChar c : text) {
        out += (c >= u'!' && c <= u'~') ? QChar(c.unicode() - u'!' + 0xFF01) : c;
    }
    return out;
}

/// A price as the panes send it: the shortest decimal ("38.9", not "38.90").
QString general(const QString &price)
{
    return QString::number(price.toDouble(), 'g', 12);
}

/// One logged-in user's short pane: fee rates 0.003 and 0.001 on the sell side, the free account current
/// (as another pane may have left it), the window active so that leaving a box runs its rules.
template <class Pane> class Harness : public PaneHarness<>
{
public:
    /// `preset` holds what the service does from the pane's first start on.
    Harness(SimServerFixture &server, const QString &user,
            const std::function<void(Option::OperatorInfo &)> &adjust = {}, const ServiceScript &preset = {})
        : PaneHarness<>(server, user, Password)
    {
        script = preset;
        Option::OperatorInfo &info = client.operatorInfo;
        info.feeInfo.sell_shouxufei = TXSDecimal(u"0.003"_s);
        info.feeInfo.sell_shui = TXSDecimal(u"0.001"_s);
        if (adjust) {
            adjust(info);
        }
        panel.resize(760, 340);
        open<Pane>().Timer1->setInterval(0);
        panel.activateWindow();
        EXPECT_TRUE(QTest::qWaitForWindowActive(&panel));
    }

    Pane &frame() const { return static_cast<Pane &>(*pane); }
    /// Waits for the first unit of work to end.
    bool started()
    {
        return QTest::qWaitFor([this] { return !frame().Timer1->isActive() && !statusText().endsWith(u"..."_s); },
                               10000);
    }
    QString vipAccount() const { return QString::number(client.operatorInfo.accounts.value(1).accountID); }
    QPushButton *ok() const { return widget<QPushButton>(u"button_ok"_s); }
    QTreeWidget *list() const { return widget<QTreeWidget>(u"listView1"_s); }

    /// Types as an input method delivers it: each character arrives as key text.
    void type(const QString &boxName, const QString &text)
    {
        QLineEdit *edit = box(boxName);
        edit->setFocus(Qt::OtherFocusReason);
        edit->clear();
        for (const QChar c : text) {
            QTest::sendKeyEvent(QTest::Click, edit, Qt::Key_unknown, QString(c), Qt::NoModifier);
        }
    }
    /// Types and presses Enter, which moves on to the next box and so leaves this one.
    void enter(const QString &boxName, const QString &text)
    {
        type(boxName, text);
        QTest::keyClick(box(boxName), Qt::Key_Return);
    }
    /// Types and moves on with Tab.
    void tabOut(const QString &boxName, const QString &text)
    {
        type(boxName, text);
        QTest::keyClick(box(boxName), Qt::Key_Tab);
    }
    void confirm() const
    {
        ok()->setFocus(Qt::MouseFocusReason);
        QTest::mouseClick(ok(), Qt::LeftButton);
    }
    /// Picks the first position of the list and waits for its quote step.
    void chooseFirst()
    {
        QTreeWidgetItem *item = list()->topLevelItem(0);
        ASSERT_NE(item, nullptr);
        QTest::mouseClick(list()->viewport(), Qt::LeftButton, {}, list()->visualItemRect(item).center());
        ASSERT_TRUE(QTest::qWaitFor([this] { return !statusText().startsWith(u"获取个股行情"_s); }, 10000));
    }
    QStringList sent(const QString &operation) const { return script.lastArguments(operation); }
};

class ShortPanesTest : public SimServerTest
{
protected:
    void SetUp() override
    {
        SimServerTest::SetUp();
        m_user = addUser(u"空头"_s, Password, true);
        m_service = NS_service::GetServiceSoap(m_user, s_server->url());
        const auto login = m_service->checkLoginNew201003(m_user, Password);
        ASSERT_TRUE(login && login->acountList && login->acountList->size() == 2);
        m_free = QString::number(login->acountList->at(0).accountID);
        m_vip = QString::number(login->acountList->at(1).accountID);
        pin(Shorted);
    }

    void setCash(const QString &account, qint64 fen)
    {
        s_server->world().db.write([&](sim::Transaction &tx) {
            tx.prepare("UPDATE accounts SET cash = ? WHERE id = ?").bindAll(fen, account.toLongLong()).run();
        });
    }
    /// Shorts `quantity` of the stock at its bid straight through the service.
    void shortNow(const QString &code, int quantity)
    {
        const QString bid = m_service->getHangQing_v3(code)->m_fBuyPrice->at(0).text();
        ASSERT_TRUE(m_service->DOmaikong(code, QString(), bid, QString::number(quantity), m_vip, m_user, u"1"_s));
    }
    /// The open short positions' quantities by code.
    QMap<QString, int> positions()
    {
        QMap<QString, int> open;
        for (const NS_service::CheDanInfo &position : m_service->MaiKong_getList(m_vip)) {
            open[position.label.value_or(QString())] = position.guPiaoCount;
        }
        return open;
    }
    /// The real quote of `code` with bid 1 and the previous close replaced.
    std::optional<STRUCTExV3> quoteWith(const QString &code, const QString &bid1, const QString &lastClose)
    {
        std::optional<STRUCTExV3> quote = m_service->getHangQing_v3(code);
        (*quote->m_fBuyPrice)[0] = TXSDecimal(bid1);
        quote->m_fLastClose = TXSDecimal(lastClose);
        return quote;
    }

    QString m_user, m_free, m_vip;
    std::unique_ptr<NS_service::ServiceSoap> m_service;
};

} // namespace

// Half the cash over the price with the sell side's fees, in whole lots, is both shown and proposed; less
// than a lot is "资金不足" with the recharge question.
TEST_F(ShortPanesTest, TheMaximumIsHalfTheCashAtTheBidInWholeLots)
{
    const struct
    {
        qint64 cashFen;
        QString maximum, proposed, status;
        QStringList questions;
    } cases[] = {
        // 10000 / (10.00 x 1.004) = 996.0
        {2'000'000, u"900"_s, u"900"_s, QuoteDone, {}},
        // 750 / 10.04 = 74.7: not one lot
        {150'000, u"0"_s, QString(), u"资金不足"_s, {u"资金不足，你需要马上进行充值？"_s}},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.cashFen);
        MessageBox::clearShown();
        setCash(m_vip, c.cashFen);
        Harness<TFrameMaiKong> h(*s_server, m_user);
        h.script.answers[u"getHangQing_v3"_s] = quoteWith(u"600000"_s, u"10.00"_s, u"10.00"_s);
        ASSERT_TRUE(h.started());
        EXPECT_EQ(h.widget<QLabel>(u"Label_ye"_s)->text(), QString::number(double(c.cashFen) / 100, 'f', 2));
        h.enter(u"textBox_label"_s, u"600000"_s);
        EXPECT_EQ(h.text(u"textBox_price"_s), u"10.00"_s);
        EXPECT_EQ(h.text(u"textBox_price1"_s), u"10.00"_s); // bid 1 is the proposed price
        EXPECT_EQ(h.text(u"textBox_num0"_s), c.maximum);
        EXPECT_EQ(h.text(u"textBox_num1"_s), c.proposed);
        EXPECT_EQ(h.statusText(), c.status);
        EXPECT_EQ(PaneHarness<>::shownTexts(), c.questions);
        if (!c.questions.isEmpty()) {
            EXPECT_EQ(MessageBox::shown().value(0).caption, u"卖空"_s);
        }
    }
}

// A short price is judged on leaving its box: the rules' texts, and the band of the previous close 10.00
// (exclusive at the lower limit; 1.1 as a double lies above 1.1, so 11.00 passes). A valid price recomputes
// the maximum at it.
TEST_F(ShortPanesTest, PriceRulesAndTheBandAtItsLimits)
{
    setCash(m_vip, 2'000'000);
    Harness<TFrameMaiKong> h(*s_server, m_user);
    h.script.answers[u"getHangQing_v3"_s] = quoteWith(u"600000"_s, u"10.00"_s, u"10.00"_s);
    ASSERT_TRUE(h.started());
    h.enter(u"textBox_label"_s, u"600000"_s);
    ASSERT_EQ(h.statusText(), QuoteDone);

    const struct
    {
        QString price, status, maximum;
    } cases[] = {
        {u" "_s, u"请输入交易价格"_s, u"900"_s},
        {u"abc"_s, u"价格错误"_s, u"900"_s},
        {u"0"_s, u"价格不能为0"_s, u"900"_s},
        {u"9.00"_s, u"价格不能超出涨跌幅度"_s, u"900"_s},
        {u"11.01"_s, u"价格不能超出涨跌幅度"_s, u"900"_s},
        {u"9.01"_s, u"就绪"_s, u"1100"_s},            // 10000 / 9.04604 = 1105.5
        {fullWidth(u"11.00"_s), u"就绪"_s, u"900"_s}, // 10000 / 11.044 = 905.5
    };
    for (const auto &c : cases) {
        h.enter(u"textBox_price1"_s, c.price);
        EXPECT_EQ(h.statusText(), c.status) << c.price.toStdString();
        EXPECT_EQ(h.text(u"textBox_num0"_s), c.maximum) << c.price.toStdString();
    }
    EXPECT_EQ(h.text(u"textBox_price1"_s), u"11.00"_s); // written back half-width
    EXPECT_TRUE(h.script.argumentsOf(u"DOmaikong"_s).isEmpty());
}

// The eligibility check decides before any quote is fetched: only 1 lets the stock be shorted.
TEST_F(ShortPanesTest, OnlyACheckAnswerOfOneLetsTheStockBeShorted)
{
    ASSERT_TRUE(m_service->DOBuyNow_vip(u"600000"_s, QString(), u"0"_s, u"100"_s, m_vip, m_user, u"0"_s, u"实时买入"_s,
                                        u"1"_s, u"0"_s));
    const struct
    {
        const char *name;
        QString code;
        std::optional<qint32> answer;
        std::optional<bool> failure;
        QString status;
    } cases[] = {
        {"held by the account", u"600000"_s, std::nullopt, std::nullopt, u"该股票有持股。"_s},
        {"open position or pre-order", Shorted, -1, std::nullopt, u"该股票有未完成的埋单或未平仓。"_s},
        {"unknown answer 0", Shorted, 0, std::nullopt, u"该股票不可以交易。"_s},
        {"unknown answer 2", Shorted, 2, std::nullopt, u"该股票不可以交易。"_s},
        {"SOAP fault", Shorted, std::nullopt, false, Failed},
        {"transport failure", Shorted, std::nullopt, true, NS_service::networkFailureText()},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        Harness<TFrameMaiKong> h(*s_server, m_user);
        if (c.answer) {
            h.script.answers[u"MaiKong_Check"_s] = *c.answer;
        }
        if (c.failure) {
            h.script.failures[u"MaiKong_Check"_s] = *c.failure;
        }
        ASSERT_TRUE(h.started());
        h.enter(u"textBox_label"_s, c.code);
        EXPECT_EQ(h.statusText(), c.status);
        EXPECT_EQ(h.sent(u"MaiKong_Check"_s), (QStringList{m_vip, c.code}));
        EXPECT_FALSE(h.script.calls.contains(u"getHangQing_v3"_s));
        EXPECT_FALSE(h.ok()->isEnabled());
    }
}

// A member shorts on his VIP account whatever account another pane left current; the trimmed half-width
// code goes out, and the position is then listed for closing.
TEST_F(ShortPanesTest, AShortSaleGoesOutOnTheVipAccountAndIsListedForClosing)
{
    Harness<TFrameMaiKong> h(*s_server, m_user);
    EXPECT_EQ(h.widget<QComboBox>(u"ComboBox_accountName"_s)->count(), 1);
    EXPECT_FALSE(h.widget<QComboBox>(u"ComboBox_accountName"_s)->isEnabled());
    ASSERT_TRUE(h.started());
    EXPECT_EQ(h.sent(u"getAccountValueByFieldName"_s).value(0), m_vip);

    h.client.operatorInfo.currentAccount = h.client.operatorInfo.accounts.at(0); // another pane's choice
    h.enter(u"textBox_label"_s, u" "_s + fullWidth(Shorted) + u" "_s);
    EXPECT_EQ(h.text(u"textBox_label"_s), Shorted);
    EXPECT_EQ(h.sent(u"MaiKong_Check"_s), (QStringList{m_vip, Shorted}));
    ASSERT_EQ(h.statusText(), QuoteDone);
    const QString bid = h.text(u"textBox_price1"_s);
    EXPECT_EQ(bid, m_service->getHangQing_v3(Shorted)->m_fBuyPrice->at(0).text());

    h.client.operatorInfo.currentAccount = h.client.operatorInfo.accounts.at(0);
    h.type(u"textBox_num1"_s, u"100"_s);
    h.confirm();
    EXPECT_EQ(h.sent(u"DOmaikong"_s),
              (QStringList{Shorted, u"招商银行"_s, general(bid), u"100"_s, m_vip, m_user, u"1"_s}));
    EXPECT_EQ(PaneHarness<>::shownTexts(),
              QStringList{u"招商银行 600036: 以"_s + general(bid) + u"价格卖空100股，下单成功。"_s});
    EXPECT_EQ(positions(), (QMap<QString, int>{{Shorted, 100}}));
    EXPECT_TRUE(h.text(u"textBox_label"_s).isEmpty());
    EXPECT_FALSE(h.ok()->isEnabled());

    h.client.operatorInfo.currentAccount = h.client.operatorInfo.accounts.at(0);
    Harness<TFramePingCang> close(*s_server, m_user);
    ASSERT_TRUE(close.started());
    EXPECT_EQ(close.statusText(), ListDone);
    EXPECT_EQ(close.sent(u"MaiKong_getList"_s), QStringList{m_vip});
    ASSERT_EQ(close.list()->topLevelItemCount(), 1);
    const QTreeWidgetItem *row = close.list()->topLevelItem(0);
    EXPECT_EQ((QStringList{row->text(0), row->text(1), row->text(2), row->text(3)}),
              (QStringList{Shorted, u"招商银行"_s, u"100"_s, bid}));
}

// Closing 200 of 500 buys back at the ask of the moment of confirming, not the one shown when the
// position was chosen; more than the position is refused.
TEST_F(ShortPanesTest, ClosesPartOfAPositionAtTheFreshAsk)
{
    shortNow(Shorted, 500);
    const int sourceId = m_service->MaiKong_getList(m_vip).at(0).SourceID;
    Harness<TFramePingCang> h(*s_server, m_user);
    ASSERT_TRUE(h.started());
    h.chooseFirst();
    ASSERT_EQ(h.statusText(), QuoteDone);
    EXPECT_EQ(h.text(u"textBox_num0"_s), u"500"_s);
    EXPECT_EQ(h.text(u"textBox_num1"_s), u"500"_s); // the proposal is the whole position
    const QString shownAsk = h.text(u"textBox_price"_s);
    EXPECT_EQ(h.text(u"textBox_price1"_s), shownAsk);

    h.type(u"textBox_num1"_s, u"600"_s);
    h.confirm();
    EXPECT_EQ(h.statusText(), u"数量不能大于卖空数量"_s);
    EXPECT_TRUE(h.script.argumentsOf(u"DOmaikong_pingcang"_s).isEmpty());

    pin(Shorted, 0.97); // the market moves before the close is confirmed
    const QString ask = m_service->getHangQing_v3(Shorted)->m_fSellPrice->at(0).text();
    ASSERT_NE(ask, shownAsk);
    h.tabOut(u"textBox_num1"_s, u"200"_s);
    EXPECT_TRUE(h.ok()->isEnabled());
    h.confirm();
    EXPECT_EQ(h.sent(u"DOmaikong_pingcang"_s), (QStringList{Shorted, u"招商银行"_s, general(ask), u"200"_s, m_vip,
                                                            m_user, u"1"_s, QString::number(sourceId), u"用户平仓"_s}));
    EXPECT_EQ(PaneHarness<>::shownTexts(),
              QStringList{u"招商银行 600036: 以"_s + general(ask) + u"价格平仓200股，交易成功。"_s});
    EXPECT_EQ(positions(), (QMap<QString, int>{{Shorted, 300}}));
    EXPECT_EQ(h.statusText(), ListDone);
    EXPECT_EQ(h.list()->topLevelItem(0)->text(2), u"300"_s);
    EXPECT_TRUE(h.text(u"textBox_num1"_s).isEmpty());
}

// What the market shows at confirmation decides: a suspended stock is neither shorted nor closed, and a
// close without an ask has no price.
TEST_F(ShortPanesTest, TheQuoteAtConfirmationCanRefuse)
{
    shortNow(Shorted, 500);
    const auto suspend = [] { s_server->world().market.setOverride(Shorted, {std::nullopt, true, false, false}); };
    const auto noAsk = [this](ServiceScript &script) {
        std::optional<STRUCTExV3> quote = m_service->getHangQing_v3(Shorted);
        for (TXSDecimal &ask : *quote->m_fSellPrice) {
            ask = TXSDecimal(u"0"_s);
        }
        script.answers[u"getHangQing_v3"_s] = quote;
    };
    {
        SCOPED_TRACE("close, ask 0");
        Harness<TFramePingCang> h(*s_server, m_user);
        ASSERT_TRUE(h.started());
        h.chooseFirst();
        noAsk(h.script);
        h.confirm();
        EXPECT_EQ(h.statusText(), u"价格必须大于0"_s);
        EXPECT_EQ(h.text(u"textBox_price1"_s), u"0"_s);
        EXPECT_TRUE(h.script.argumentsOf(u"DOmaikong_pingcang"_s).isEmpty());
    }
    {
        SCOPED_TRACE("close, suspended");
        Harness<TFramePingCang> h(*s_server, m_user);
        ASSERT_TRUE(h.started());
        h.chooseFirst();
        suspend();
        h.confirm();
        EXPECT_EQ(h.statusText(), u"停牌不可交易"_s);
        EXPECT_EQ(h.text(u"textBox_num1"_s), u"500"_s);
        EXPECT_TRUE(h.script.argumentsOf(u"DOmaikong_pingcang"_s).isEmpty());
    }
    s_server->world().market.clearOverrides();
    {
        SCOPED_TRACE("short sale, suspended");
        Harness<TFrameMaiKong> h(*s_server, m_user);
        ASSERT_TRUE(h.started());
        h.enter(u"textBox_label"_s, u"600000"_s);
        ASSERT_EQ(h.statusText(), QuoteDone);
        s_server->world().market.setOverride(u"600000"_s, {std::nullopt, true, false, false});
        h.type(u"textBox_num1"_s, u"100"_s);
        h.confirm();
        EXPECT_EQ(h.statusText(), u"停牌不可交易"_s);
        EXPECT_TRUE(h.script.argumentsOf(u"DOmaikong"_s).isEmpty());
        EXPECT_EQ(h.text(u"textBox_num1"_s), u"100"_s);
    }
    EXPECT_EQ(positions(), (QMap<QString, int>{{Shorted, 500}}));
}

// The service answering false took nothing: a failure, with everything entered kept for another try.
TEST_F(ShortPanesTest, AFalseAnswerIsAFailureThatKeepsTheInputs)
{
    shortNow(Shorted, 500);
    {
        Harness<TFrameMaiKong> h(*s_server, m_user);
        h.script.answers[u"DOmaikong"_s] = false;
        ASSERT_TRUE(h.started());
        h.enter(u"textBox_label"_s, u"600000"_s);
        h.type(u"textBox_num1"_s, u"100"_s);
        const QString price = h.text(u"textBox_price1"_s);
        h.confirm();
        EXPECT_EQ(h.script.argumentsOf(u"DOmaikong"_s).size(), 1);
        EXPECT_EQ(h.statusText(), Failed);
        EXPECT_EQ(h.text(u"textBox_label"_s), u"600000"_s);
        EXPECT_EQ(h.text(u"textBox_price1"_s), price);
        EXPECT_EQ(h.text(u"textBox_num1"_s), u"100"_s);
    }
    {
        Harness<TFramePingCang> h(*s_server, m_user);
        h.script.answers[u"DOmaikong_pingcang"_s] = false;
        ASSERT_TRUE(h.started());
        h.chooseFirst();
        h.type(u"textBox_num1"_s, u"200"_s);
        h.confirm();
        EXPECT_EQ(h.script.argumentsOf(u"DOmaikong_pingcang"_s).size(), 1);
        EXPECT_EQ(h.statusText(), Failed);
        EXPECT_EQ(h.text(u"textBox_label"_s), Shorted);
        EXPECT_EQ(h.text(u"textBox_num1"_s), u"200"_s);
        EXPECT_EQ(h.list()->topLevelItemCount(), 1);
    }
    EXPECT_TRUE(MessageBox::shown().isEmpty());
    EXPECT_EQ(positions(), (QMap<QString, int>{{Shorted, 500}}));
}

TEST_F(ShortPanesTest, AFailedPositionsQueryIsNotAnEmptyList)
{
    shortNow(Shorted, 500);
    const struct
    {
        const char *name;
        std::optional<bool> failure;
        bool empty;
        QString status;
        int rows;
    } cases[] = {
        {"SOAP fault", false, false, u"获取卖空数据...失败。"_s, 0},
        {"transport failure", true, false, NS_service::networkFailureText(), 0},
        {"empty answer", std::nullopt, true, ListDone, 0},
        {"one position", std::nullopt, false, ListDone, 1},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        ServiceScript preset;
        if (c.failure) {
            preset.failures[u"MaiKong_getList"_s] = *c.failure;
        }
        if (c.empty) {
            preset.answers[u"MaiKong_getList"_s] = NS_service::ArrayOfCheDanInfo{};
        }
        Harness<TFramePingCang> h(*s_server, m_user, {}, preset);
        ASSERT_TRUE(h.started());
        EXPECT_EQ(h.statusText(), c.status);
        EXPECT_EQ(h.list()->topLevelItemCount(), c.rows);
    }
}

// Short selling and closing are for members (or a contest): anyone else is asked whether to learn more,
// and Yes opens the VIP page; nothing is sent either way.
TEST_F(ShortPanesTest, OthersAreInvitedToMembershipInsteadOfTrading)
{
    shortNow(Shorted, 500);
    const auto lapsed = [](Option::OperatorInfo &info) { info.huiyuanDengji = 0; };
    for (const bool yes : {true, false}) {
        SCOPED_TRACE(yes);
        MessageBox::clearShown();
        UrlOpener::clearOpened();
        {
            Harness<TFrameMaiKong> h(*s_server, m_user, lapsed);
            ASSERT_TRUE(h.started());
            h.enter(u"textBox_label"_s, u"600000"_s);
            h.type(u"textBox_num1"_s, u"100"_s);
            PaneHarness<>::answerNext(yes);
            h.confirm();
            EXPECT_FALSE(h.script.calls.contains(u"DOmaikong"_s));
        }
        {
            Harness<TFramePingCang> h(*s_server, m_user, lapsed);
            ASSERT_TRUE(h.started());
            h.chooseFirst();
            PaneHarness<>::answerNext(yes);
            h.confirm();
            EXPECT_FALSE(h.script.calls.contains(u"DOmaikong_pingcang"_s));
        }
        ASSERT_EQ(MessageBox::shown().size(), 2);
        EXPECT_EQ(MessageBox::shown()[0].caption, u"卖空操作"_s);
        EXPECT_EQ(MessageBox::shown()[0].text,
                  u"卖空是指股票下跌时也可获得收益的一种操作方式，仅限VIP用户使用，是否了解更多？"_s);
        EXPECT_EQ(MessageBox::shown()[1].caption, u"平仓操作"_s);
        EXPECT_EQ(MessageBox::shown()[1].text, u"仅限VIP用户使用，是否了解更多？"_s);
        const QString vipPage = Option::Config().vipPage;
        EXPECT_EQ(UrlOpener::opened(), yes ? (QStringList{vipPage, vipPage}) : QStringList());
    }
    // In a contest the same user may trade.
    Harness<TFrameMaiKong> contest(*s_server, m_user, [](Option::OperatorInfo &info) {
        info.huiyuanDengji = 0;
        info.dasai = 1;
    });
    ASSERT_TRUE(contest.started());
    contest.enter(u"textBox_label"_s, u"600000"_s);
    contest.type(u"textBox_num1"_s, u"100"_s);
    contest.confirm();
    EXPECT_EQ(contest.script.argumentsOf(u"DOmaikong"_s).size(), 1);
}

// Without a VIP account the panes send nothing at all, for no account: the inputs stay disabled and say
// why.
TEST_F(ShortPanesTest, WithoutAVipAccountNothingIsSent)
{
    const QString user = addUser(u"散户"_s, Password);
    const auto check = [](auto &h, const QStringList &inputs) {
        EXPECT_EQ(h.statusText(), NoVip);
        EXPECT_FALSE(h.frame().Timer1->isActive());
        for (const QString &name : inputs) {
            EXPECT_FALSE(h.pane->template findChild<QWidget *>(name)->isEnabled()) << name.toStdString();
        }
        EXPECT_EQ(h.template widget<QComboBox>(u"ComboBox_accountName"_s)->count(), 0);
        QCoreApplication::processEvents();
        EXPECT_TRUE(h.script.calls.isEmpty()) << h.script.calls.join(u' ').toStdString();
        // The account another pane made current stays as it was.
        EXPECT_EQ(h.client.operatorInfo.currentAccount, h.client.operatorInfo.accounts.value(0));
    };
    Harness<TFrameMaiKong> shortSale(*s_server, user);
    check(shortSale, {u"textBox_label"_s, u"textBox_price1"_s, u"textBox_num1"_s, u"button_ok"_s});
    Harness<TFramePingCang> close(*s_server, user);
    check(close, {u"listView1"_s, u"textBox_num1"_s, u"button_ok"_s});
}

// The service's own rules, whatever a client sends: a short's margin takes at most half the cash, a held
// stock cannot be shorted, and a position is closed only up to its size.
TEST_F(ShortPanesTest, TheServiceShortsOnHalfTheCashAndNeverAHeldStock)
{
    const std::optional<STRUCTExV3> quote = m_service->getHangQing_v3(Shorted);
    const QString bid = quote->m_fBuyPrice->at(0).text();
    const qint64 bidFen = qRound64(bid.toDouble() * 100);
    // 100 shares and the sell side's 0.03% commission and 0.05% tax, rounded to the fen.
    const qint64 amount = 100 * bidFen;
    const qint64 margin = amount + (amount * 8 + 5000) / 10000;
    const auto sell = [&] { return m_service->DOmaikong(Shorted, QString(), bid, u"100"_s, m_vip, m_user, u"1"_s); };

    setCash(m_vip, 2 * margin - 1);
    EXPECT_FALSE(sell());
    EXPECT_TRUE(positions().isEmpty());
    setCash(m_vip, 2 * margin);
    EXPECT_TRUE(sell());
    EXPECT_EQ(positions(), (QMap<QString, int>{{Shorted, 100}}));
    EXPECT_EQ(m_service->getAccountValueByFieldName(m_vip, u"现金余额"_s, u"decimal"_s),
              QString::number(double(margin) / 100, 'f', 2));
    const int sourceId = m_service->MaiKong_getList(m_vip).at(0).SourceID;
    const QString ask = m_service->getHangQing_v3(Shorted)->m_fSellPrice->at(0).text();
    EXPECT_FALSE(
        m_service->DOmaikong_pingcang(Shorted, QString(), ask, 101, m_vip.toInt(), m_user, 1, sourceId, u"用户平仓"_s));

    setCash(m_vip, 100'000'000);
    ASSERT_TRUE(m_service->DOBuyNow_vip(u"600000"_s, QString(), u"0"_s, u"100"_s, m_vip, m_user, u"0"_s, u"实时买入"_s,
                                        u"1"_s, u"0"_s));
    EXPECT_EQ(m_service->MaiKong_Check(m_vip, u"600000"_s), -2);
    const QString held = m_service->getHangQing_v3(u"600000"_s)->m_fBuyPrice->at(0).text();
    EXPECT_FALSE(m_service->DOmaikong(u"600000"_s, QString(), held, u"100"_s, m_vip, m_user, u"1"_s));
    EXPECT_EQ(positions(), (QMap<QString, int>{{Shorted, 100}}));
}
