/*
 * Sets up the shared order pane for short sales and overrides some of its steps. The constructor
 * gives the pane its rules: bid 1 as the reference price, half the cash as the basis, sell-side
 * fees, and held or suspended stocks refused. The base class then drives the cash, check, quote
 * and order steps through those rules. m_vip chooses the VIP account and is given the timer and
 * entry widgets; when no such account is found, the status line says so.
 */
#include "TFrameMaiKong.h"
#include "ui_TFrameMaiKong.h"

#include "TFrameHangQingBase.h"

#include <QLineEdit>
#include <QPushButton>
#include <QTimer>

using namespace Qt::StringLiterals;

TFrameMaiKong::TFrameMaiKong(QWidget *panel, Observer *host, QLabel *statusControl, Option::AppContext &context)
    : TFrameOrderBase(panel, host, statusControl, context), m_ui(std::make_unique<Ui::TFrameMaiKong>())
{
    m_ui->setupUi(this);
    // The rules must be complete before setUpOrderPane, which copies them and starts Timer1.
    // okAtStart false keeps the confirm button off at the first tick.
    PaneRules rules;
    rules.title = title();
    rules.checks = QuoteLookup::MarketChecks::HeldSuspended;
    rules.source = PriceSource::Bid1;
    rules.okAtStart = false;
    rules.vipAccount = &m_vip;
    rules.checkingText = u"检查是否可以卖空"_s;
    rules.quantityTexts = {u"卖空数量必须大于0"_s, u"卖空数量不得大于可买数量"_s, u"买入数量必须是100的整数倍"_s};
    rules.verb = u"卖空"_s;
    rules.noPriceText = u"请输入交易价格"_s;
    // With 20,000 cash, maximumAt divides 10,000 by the per-share cost with sell-side fees.
    rules.cashShare = 0.5;
    rules.sellFees = true;
    setUpOrderPane(rules);
    // Replaces the 500 ms interval that setUpOrderPane set; on a running QTimer the new interval
    // takes effect at once.
    Timer1->setInterval(100);
    if (!m_vip.holdOff(Timer1, {m_ui->textBox_label, m_ui->textBox_price1, m_ui->textBox_num1, m_ui->button_ok})) {
        ShowStatus(VipAccount::missingText());
    }
}

TFrameMaiKong::~TFrameMaiKong() = default;

QString TFrameMaiKong::title()
{
    return u"卖空"_s;
}

void TFrameMaiKong::button_okClick()
{
    if (!VipAccount::memberOrAsk(this, context(), u"卖空操作"_s,
                                 u"卖空是指股票下跌时也可获得收益的一种操作方式，仅限VIP用户使用，是否了解更多？"_s)) {
        return;
    }
    // The membership prompt comes before the VIP account check. When either gate refuses, the
    // button is left as it was.
    if (!m_vip.found() || !CheckTradingTime()) {
        return;
    }
    // Only the code is taken from its box here; orderStep checks the quantity and price again
    // through the rule methods.
    m_work.stockCode = m_ui->textBox_label->text();
    startWork(OrderStep, u"正在执行交易，请稍后。"_s);
    m_ui->button_ok->setEnabled(false);
}

void TFrameMaiKong::checkStep(NS_service::ServiceSoap &service)
{
    guarded(
        [&] {
            const QString accountId = QString::number(context().operatorInfo.currentAccount.accountID);
            const qint32 answer = service.MaiKong_Check(accountId, m_work.stockCode);
            // -1 and -2 get their own texts, but like any other answer except 1 they leave ok
            // false.
            message.ok = answer == 1;
            switch (answer) {
            case 1:
                message.text = u"该股票可以卖空。"_s;
                break;
            case -1:
                message.text = u"该股票有未完成的埋单或未平仓。"_s;
                break;
            case -2:
                message.text = u"该股票有持股。"_s;
                break;
            default:
                // An answer the pane does not know is a refusal, never a go-ahead.
                message.text = u"该股票不可以交易。"_s;
                break;
            }
        },
        u"操作失败"_s);
}

bool TFrameMaiKong::quoteStep(NS_service::ServiceSoap &service)
{
    // Unlike the base quoteStep, no cash is fetched and no maximum is computed here;
    // OnBackWorkDone computes the maximum afterwards from the bid 1 price.
    const QuoteLookup::Outcome outcome =
        QuoteLookup::lookUp(service, m_work.stockCode, m_work.quote, QuoteLookup::MarketChecks::HeldSuspended);
    message.ok = outcome.ok;
    message.text = outcome.text;
    return outcome.ok;
}

void TFrameMaiKong::orderStep(NS_service::ServiceSoap &service)
{
    // Each step writes message, so the text of the first step that fails becomes the order step's
    // result.
    cashStep(service);
    if (!message.ok) {
        return;
    }
    checkStep(service);
    if (!message.ok || !quoteStep(service)) {
        return;
    }
    // A rule that refuses has shown its text and made it the step's.
    if (!quantityRulesPass(rules().quantityTexts) || !priceRulesPass()) {
        return;
    }
    // The price sent is the one priceRulesPass has just stored in m_work.price, in wire form.
    sendOrder(wireNumber(m_work.price), u"下单成功。"_s, [&](const OrderTicket &order) {
        return service.DOmaikong(order.label, order.name, order.price, order.quantity, order.account, order.user,
                                 order.vip);
    });
}

void TFrameMaiKong::OnBackWorkDone()
{
    switch (message.code) {
    case QuoteStep:
        TFrameOrderBase::OnBackWorkDone();
        // The maximum box is emptied before either branch, so a failed lookup leaves no old
        // maximum behind.
        m_ui->textBox_num0->clear();
        if (message.ok) {
            m_ui->textBox_price1->setEnabled(true);
            m_ui->textBox_num1->setEnabled(true);
            // Bid 1 is the proposed price, and the proposal is to short the whole maximum at it.
            showShortMaximum(referencePrice(PriceSource::Bid1));
        } else {
            // The quote held may be an earlier stock's (the lookup failed): show none.
            m_ui->FrameHangQingBase1->ShowQuote(nullptr);
            m_ui->textBox_price1->clear();
        }
        break;
    case OrderStep:
        if (message.ok) {
            // completeOrderSent clears the stock fields, shows the result and starts a fresh cash
            // fetch.
            completeOrderSent(CashStep);
            m_ui->textBox_num1->setEnabled(false);
        } else {
            // The inputs stay as they were, for another try.
            ShowStatus(message.text);
        }
        break;
    default:
        TFrameOrderBase::OnBackWorkDone();
        break;
    }
}

void TFrameMaiKong::priceAccepted(double price)
{
    showShortMaximum(price);
}

// Unlike the base priceAccepted, this also proposes the maximum as the quantity. A maximum of 300
// fills both boxes; a maximum of 0 fills only the maximum box and offers a recharge.
void TFrameMaiKong::showShortMaximum(double price)
{
    const std::optional<qint32> maximum = maximumAt(price);
    if (!maximum) {
        return;
    }
    m_work.maximum = *maximum;
    m_ui->textBox_num0->setText(QString::number(*maximum));
    // 100 is one lot; anything less cannot be sold.
    if (*maximum >= 100) {
        m_ui->textBox_num1->setText(QString::number(*maximum));
    } else {
        ShowStatus(shortOfCashText());
        rechargePrompt();
    }
}
