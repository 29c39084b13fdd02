/*
 * Implements the shared order pane. The concrete pane supplies PaneRules and its widgets, and this
 * class runs the flow: code box, check step, quote step, confirm, order step. A cash step runs at
 * the first timer tick, after an account change and after each sent order. Each step is a code in
 * message: startWork sets it and asks worker to run DoBackWork. DoBackWork calls the matching step
 * on a new service proxy, then worker->OnBackWorkDone, whose completion methods update the widgets
 * and may start the next step. Steps share m_work and report through message.ok and message.text.
 * setUpOrderPane must run before the timer or any box calls in, since it fills m_widgets and
 * m_rules.
 */
#include "TFrameOrderBase.h"

#include "AccountChangeRule.h"
#include "HalfWidth.h"
#include "MessageBox.h"
#include "ServiceSettings.h"
#include "TFrameHangQingBase.h"
#include "UrlOpener.h"

#include <QComboBox>
#include <QEvent>
#include <QFocusEvent>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QLocale>
#include <QPushButton>
#include <QTimer>

#include <cmath>
#include <limits>

using namespace Qt::StringLiterals;
using NS_service::STRUCTExV3;

namespace {

QString noCashDataText()
{
    return u"没有账户余额数据"_s;
}

// Level 1 of a side as a finite number. An absent, empty or non-numeric side gives 0, which
// callers read as no price.
double firstLevel(const std::optional<QList<NS_service::TXSDecimal>> &levels)
{
    if (!levels || levels->isEmpty()) {
        return 0;
    }
    bool ok = false;
    const double value = levels->first().toDouble(&ok);
    if (!ok || !std::isfinite(value)) {
        return 0;
    }
    return value;
}

} // namespace

TFrameOrderBase::TFrameOrderBase(QWidget *panel, Observer *host, QLabel *statusControl, Option::AppContext &context)
    : TFrameBase(panel, host, statusControl, context)
{}

TFrameOrderBase::~TFrameOrderBase()
{
    // The boxes outlive this part of the pane while Qt tears the widgets down; they must not call back.
    unwatch();
}

// The per-share cost is the price times one plus both rates. The share count is truncated, then
// rounded down to whole lots of 100. For example, cash 10,000, price 10, commission 0.0003 and tax
// 0.001 give a per-share cost of 10.013, 998 shares, and 900 returned.
std::optional<qint32> TFrameOrderBase::maxBuyable(double cash, double price, double commission, double tax)
{
    const double perShare = (1 + commission + tax) * price;
    // Rejects a zero or negative cost, so the division below never divides by zero.
    if (!std::isfinite(cash) || !std::isfinite(perShare) || !(perShare > 0)) {
        return std::nullopt;
    }
    const double shares = std::trunc(cash / perShare);
    // A count beyond qint32 range cannot be cast, so it gives nullopt. Negative cash gives a
    // negative count, which the lot rounding takes toward zero: -150 becomes -100.
    if (!std::isfinite(shares) || std::fabs(shares) > std::numeric_limits<qint32>::max()) {
        return std::nullopt;
    }
    const qint32 whole = static_cast<qint32>(shares);
    return whole / 100 * 100;
}

std::optional<double> TFrameOrderBase::parseNumber(const QString &text)
{
    bool ok = false;
    // The C locale makes "." the decimal point whatever the user's locale, and surrounding spaces
    // are ignored. Any infinite or NaN result is rejected.
    const double value = QLocale::c().toDouble(text.trimmed(), &ok);
    if (!ok || !std::isfinite(value)) {
        return std::nullopt;
    }
    return value;
}

TFrameOrderBase::QuantityTexts TFrameOrderBase::buyQuantityTexts()
{
    return {u"买入数量必须大于0"_s, u"买入数量不得大于可买数量"_s, u"买入数量必须是100的整数倍"_s};
}

QString TFrameOrderBase::shortOfCashText()
{
    return u"资金不足"_s;
}

void TFrameOrderBase::setUpOrderPane(const PaneRules &rules)
{
    m_widgets = OrderWidgets::of(this);
    m_rules = rules;
    m_widgets.cashLabel->clear();
    // Keeps the pane's vertical position and pins it to the left edge.
    move(0, y());
    // A VIP pane fills the account box through its VipAccount; other panes get the ordinary
    // account list.
    if (m_rules.vipAccount) {
        m_rules.vipAccount->choose(m_widgets.accountBox, context().operatorInfo);
    } else {
        fillAccountBox(m_widgets.accountBox);
    }
    // Only the boxes this pane has are watched; m_watched records them so unwatch can remove the
    // filter.
    for (QLineEdit *box : {m_widgets.codeBox, m_widgets.nameBox, m_widgets.priceBox, m_widgets.orderPriceBox,
                           m_widgets.maximumBox, m_widgets.quantityBox}) {
        if (box) {
            box->installEventFilter(this);
            m_watched.append(box);
        }
    }
    connect(m_widgets.accountBox, &QComboBox::activated, this, &TFrameOrderBase::ComboBox_accountNameCloseUp);
    connect(m_widgets.okButton, &QPushButton::clicked, this, &TFrameOrderBase::button_okClick);
    setEnterConfirms(m_widgets.quantityBox, m_widgets.okButton);

    // The confirm button stays off until the first timer tick decides its state.
    m_widgets.okButton->setEnabled(false);
    // Timer1 is owned by this frame. Timer1Timer stops it on each tick, so it acts as a delay
    // before the pane comes alive.
    Timer1 = new QTimer(this);
    Timer1->setObjectName(u"Timer1"_s);
    Timer1->setInterval(500);
    connect(Timer1, &QTimer::timeout, this, &TFrameOrderBase::Timer1Timer);
    Timer1->start();
}

void TFrameOrderBase::Timer1Timer()
{
    Timer1->stop();
    // When the trading-time check refuses, the boxes stay as they were and no cash is fetched.
    if (!CheckTradingTimeOrClose()) {
        return;
    }
    for (QLineEdit *box : {m_widgets.codeBox, m_widgets.orderPriceBox, m_widgets.quantityBox}) {
        if (box) {
            box->setEnabled(true);
        }
    }
    // A pane that needs a quote first has nothing to confirm until a quote step has succeeded.
    m_widgets.okButton->setEnabled(m_rules.okAtStart);
    // The code is what the user types first; the focus moves on unless the user has already taken it
    // elsewhere.
    if (QWidget *focused = focusWidget(); !focused || focused == m_widgets.accountBox) {
        m_widgets.codeBox->setFocus(Qt::OtherFocusReason);
    }
    // This first cash fetch fills cashText, which maximumAt later divides.
    startWork(CashStep, u"获取账户现金余额..."_s);
}

void TFrameOrderBase::ComboBox_accountNameCloseUp()
{
    changeAccount(CashStep);
}

// Runs on a user focus-out, as filtered in eventFilter. Leaving the code box starts the check.
// Leaving the price box recomputes the maximum, but only for a price that passes. Leaving the
// quantity box checks it without offering a recharge.
void TFrameOrderBase::textBox_labelExit(QLineEdit *sender)
{
    if (sender == m_widgets.codeBox) {
        acceptCode(CheckStep);
    } else if (sender == m_widgets.orderPriceBox) {
        if (priceRulesPass()) {
            priceAccepted(m_work.price);
        }
    } else if (sender == m_widgets.quantityBox) {
        quantityRulesPass(m_rules.quantityTexts, false);
    }
}

// Enter moves the focus to the next box in the order code, order price (when present), quantity;
// Enter in the quantity box moves nowhere. Any other key resets the status line.
void TFrameOrderBase::textBox_labelKeyDown(QLineEdit *sender, int key)
{
    QList<QLineEdit *> entries{m_widgets.codeBox};
    if (m_widgets.orderPriceBox) {
        entries.append(m_widgets.orderPriceBox);
    }
    entries.append(m_widgets.quantityBox);
    const qsizetype at = entries.indexOf(sender);
    if (at < 0) {
        return;
    }
    const bool enter = key == Qt::Key_Return || key == Qt::Key_Enter;
    if (!enter) {
        ShowReady();
    } else if (at + 1 < entries.size()) {
        entries.at(at + 1)->setFocus(Qt::TabFocusReason);
    }
}

// Reports the refusal on screen and in message, so a rule that fails inside a back step becomes
// that step's result. It always returns false, so callers can return its result directly.
bool TFrameOrderBase::refuseRule(const QString &text)
{
    ShowStatus(text);
    fail(message, text);
    return false;
}

bool TFrameOrderBase::priceRulesPass()
{
    QLineEdit *box = m_widgets.orderPriceBox;
    // An empty price is refused with its own text only on panes that set noPriceText; on other
    // panes it fails below as no number.
    if (!m_rules.noPriceText.isEmpty() && box->text().trimmed().isEmpty()) {
        return refuseRule(m_rules.noPriceText);
    }
    // The box is rewritten only when the half-width conversion changed its text.
    const QString half = Option::ToHalfWidth(box->text());
    if (half != box->text()) {
        box->setText(half);
    }
    const std::optional<double> price = parseNumber(half);
    if (!price) {
        return refuseRule(u"价格错误"_s);
    }
    // The price is stored before the zero and band checks, so a numeric price that is then refused
    // is still recorded.
    m_work.price = *price;
    if (!(*price > 0)) {
        return refuseRule(u"价格不能为0"_s);
    }
    // With no quote held, the band is checked against an empty record.
    if (!CheckPriceBand(m_work.quote.value_or(NS_service::STRUCTExV3{}), *price)) {
        return refuseRule(u"价格不能超出涨跌幅度"_s);
    }
    return true;
}

void TFrameOrderBase::priceAccepted(double price)
{
    // The largest quantity follows the price the order will be placed at.
    if (const std::optional<qint32> maximum = maximumAt(price)) {
        // When the maximum cannot be computed, the box keeps its previous value.
        m_work.maximum = *maximum;
        m_widgets.maximumBox->setText(QString::number(*maximum));
    }
}

void TFrameOrderBase::button_okClick()
{
    // The price comes first: the largest quantity depends on it, and a bad price is reported as such, never
    // as a quantity over a maximum computed at some other price.
    if (m_widgets.orderPriceBox) {
        if (!priceRulesPass()) {
            return;
        }
        priceAccepted(m_work.price);
    }
    if (!quantityRulesPass(m_rules.quantityTexts)) {
        return;
    }
    // Trading time and account are checked only after the input rules, so a bad entry is reported
    // even out of hours. A different account restarts the cash step instead of sending.
    if (!CheckTradingTimeOrClose() || !ensureOwnAccount(CashStep)) {
        return;
    }
    m_work.stockCode = m_widgets.codeBox->text();
    // The same parse that quantityRulesPass has just accepted.
    m_work.quantity = m_widgets.quantityBox->text().trimmed().toInt();
    if (m_widgets.orderPriceBox) {
        // Read again, so orderStep gets the exact value that passed the rules.
        m_work.price = parseNumber(m_widgets.orderPriceBox->text()).value_or(0);
    }
    m_widgets.okButton->setEnabled(false);
    startWork(OrderStep);
}

void TFrameOrderBase::DoBackWork()
{
    if (m_rules.vipAccount) {
        // Before every step of a VIP pane, restore is called on the operator info.
        m_rules.vipAccount->restore(context().operatorInfo);
    }
    // The proxy is released before the completion, which may start the next unit of work.
    {
        // service() returns an owned proxy, which is destroyed at the end of this block.
        const std::unique_ptr<NS_service::ServiceSoap> proxy = service();
        switch (message.code) {
        case QuoteStep:
            quoteStep(*proxy);
            break;
        case OrderStep:
            orderStep(*proxy);
            break;
        case CheckStep:
            checkStep(*proxy);
            break;
        case CashStep:
            cashStep(*proxy);
            break;
        // An unknown code runs no step and leaves message as it was, for the completion's default
        // branch.
        default:
            break;
        }
    }
    worker->OnBackWorkDone();
}

void TFrameOrderBase::OnBackWorkDone()
{
    switch (message.code) {
    case QuoteStep:
        completeQuote(m_rules.source);
        // Only panes with an order-price box get a proposed price. It is copied from the
        // current-price box, so it is the reference price's text as shown there.
        if (message.ok && m_widgets.orderPriceBox) {
            // The current price is proposed as the order's price.
            m_widgets.orderPriceBox->setText(m_widgets.priceBox->text());
            m_widgets.orderPriceBox->setFocus(Qt::OtherFocusReason);
        }
        ShowStatus(message.text);
        break;
    case OrderStep:
        if (message.ok) {
            completeOrderSent(CashStep);
        } else {
            ShowStatus(message.text);
            // A failed order offers a recharge only when its text is exactly shortOfCashText.
            promptWhenShortOfCash();
        }
        break;
    case CheckStep:
        completeBuyCheck(QuoteStep);
        break;
    case CashStep:
        completeCash();
        break;
    default:
        ShowStatus(message.text);
        break;
    }
}

void TFrameOrderBase::unwatch()
{
    for (QLineEdit *box : std::as_const(m_watched)) {
        box->removeEventFilter(this);
    }
    m_watched.clear();
}

bool TFrameOrderBase::eventFilter(QObject *watched, QEvent *event)
{
    auto *box = qobject_cast<QLineEdit *>(watched);
    // Objects other than the watched boxes go straight to the base filter.
    if (!box || !m_watched.contains(box)) {
        return TFrameBase::eventFilter(watched, event);
    }
    if (event->type() == QEvent::FocusOut) {
        // Only the user moving on leaves a box; a window losing activation (a message box, another
        // program) does not, nor does the pane being hidden on its way out.
        const Qt::FocusReason reason = static_cast<QFocusEvent *>(event)->reason();
        if (isVisible() && reason != Qt::ActiveWindowFocusReason && reason != Qt::PopupFocusReason) {
            textBox_labelExit(box);
        }
    } else if (event->type() == QEvent::KeyPress) {
        textBox_labelKeyDown(box, static_cast<QKeyEvent *>(event)->key());
    }
    // Whatever the handlers did, the event is then passed on to the base filter.
    return TFrameBase::eventFilter(watched, event);
}

// The code is set first, since DoBackWork dispatches on message.code. An empty statusText leaves
// the status line unchanged.
void TFrameOrderBase::startWork(qint32 code, const QString &statusText)
{
    if (!statusText.isEmpty()) {
        ShowStatus(statusText);
    }
    message.code = code;
    worker->DoBackWork();
}

// The code, quantity and stock fields are cleared before the switch, so nothing from the old
// account can be confirmed; the cash is then fetched for the new account.
void TFrameOrderBase::changeAccount(qint32 cashCode)
{
    m_widgets.okButton->setEnabled(false);
    m_widgets.codeBox->clear();
    m_widgets.quantityBox->clear();
    resetStockFields();
    m_widgets.codeBox->setFocus();
    selectAccount(m_widgets.accountBox->currentIndex());
    startWork(cashCode, u"获取账户现金余额..."_s);
}

void TFrameOrderBase::acceptCode(qint32 checkCode)
{
    m_widgets.okButton->setEnabled(false);
    // Full-width digits typed with a Chinese input method count as digits, and the code is used exactly as
    // it was judged: trimmed and half-width.
    const QString code = Option::ToHalfWidth(m_widgets.codeBox->text()).trimmed();
    // The length is checked after trimming and half-width conversion. " 600000 " passes; "60000"
    // fails, clears the stock fields and leaves the button off.
    if (code.size() != 6) {
        m_widgets.quotePanel->ShowQuote(nullptr);
        m_widgets.nameBox->clear();
        m_widgets.priceBox->clear();
        if (m_widgets.orderPriceBox) {
            m_widgets.orderPriceBox->clear();
        }
        m_widgets.maximumBox->clear();
        ShowStatus(u"股票代码必须6位"_s);
        return;
    }
    // The box is rewritten only when the cleaned code differs from its text.
    if (m_widgets.codeBox->text() != code) {
        m_widgets.codeBox->setText(code);
    }
    resetStockFields();
    m_widgets.okButton->setEnabled(false);
    m_work.stockCode = code;
    startWork(checkCode, m_rules.checkingText);
}

bool TFrameOrderBase::ensureOwnAccount(qint32 cashCode)
{
    // On a mismatch, AccountChangeRule sets the account box, the pane resets for that account, and
    // the order is reported as not sent.
    if (accountMatches(m_widgets.accountBox)) {
        return true;
    }
    AccountChangeRule::follow(m_widgets.accountBox, context().operatorInfo);
    changeAccount(cashCode);
    ShowStatus(AccountChangeRule::notSentText(context().operatorInfo));
    return false;
}

void TFrameOrderBase::fail(TFrameBase::BackWorkMessage &message, const QString &text)
{
    message.ok = false;
    message.text = text;
}

void TFrameOrderBase::sendOrder(const QString &price, const QString &doneText,
                                const std::function<bool(const OrderTicket &)> &call)
{
    // m_work.quote is dereferenced, so it must hold a quote when this is called.
    const OrderTicket ticket = OrderTicket::of(*m_work.quote, context().operatorInfo, price, m_work.quantity);
    // ok starts false, so only a call that returns true marks success; a call that returns false
    // gives "操作失败".
    message.ok = false;
    guarded(
        [&] {
            if (!call(ticket)) {
                fail(message, u"操作失败"_s);
                return;
            }
            message.ok = true;
            message.text = ticket.summary(m_rules.verb) + doneText;
        },
        u"操作失败"_s);
}

void TFrameOrderBase::cashStep(NS_service::ServiceSoap &service)
{
    guarded(
        [&] {
            const QString accountId = QString::number(context().operatorInfo.currentAccount.accountID);
            // cashText keeps the raw answer even when it is no number, and completeCash shows it
            // as it came.
            m_work.cashText = service.getAccountValueByFieldName(accountId, u"现金余额"_s, u"decimal"_s);
            const std::optional<double> cash = parseNumber(m_work.cashText);
            if (!cash) {
                fail(message, noCashDataText());
            } else if (!(*cash > 0)) {
                fail(message, shortOfCashText());
            } else {
                message.ok = true;
                message.text = u"获取账户现金余额完成。"_s;
            }
        },
        noCashDataText());
}

void TFrameOrderBase::checkStep(NS_service::ServiceSoap &service)
{
    buyCheckStep(service);
}

void TFrameOrderBase::buyCheckStep(NS_service::ServiceSoap &service)
{
    guarded(
        [&] {
            const QString accountId = QString::number(context().operatorInfo.currentAccount.accountID);
            const qint32 answer = service.Buy_Check(accountId, m_work.stockCode);
            // Only answer 1 passes; -1 has its own text, and every other answer gets the generic
            // refusal.
            message.ok = answer == 1;
            if (answer == 1) {
                message.text = u"该股票可以交易。"_s;
            } else if (answer == -1) {
                message.text = u"该股票有未平仓的卖空，该股票不可以交易。"_s;
            } else {
                message.text = u"该股票不可以交易。"_s;
            }
        },
        u"错误"_s);
}

// Bid1 uses bid level 1 alone. Ask1 uses ask level 1 even when it is 0. Ask1OrLast falls back to
// the last price when there is no positive ask: ask 0 with a last price of 8.50 gives 8.50, and
// the result is 0 when the last price is not a positive number.
double TFrameOrderBase::referencePrice(PriceSource source) const
{
    if (!m_work.quote) {
        return 0;
    }
    if (source == PriceSource::Bid1) {
        return firstLevel(m_work.quote->m_fBuyPrice);
    }
    const double ask = firstLevel(m_work.quote->m_fSellPrice);
    if (ask > 0 || source == PriceSource::Ask1) {
        return ask;
    }
    bool ok = false;
    const double last = m_work.quote->m_fNewPrice.toDouble(&ok);
    return ok && std::isfinite(last) && last > 0 ? last : 0;
}

// The text form of referencePrice, taking the quote's own text so no digits are lost. Ask1 returns
// the ask text as sent, or an empty string when there is no ask; the other sources give "0" for no
// price.
QString TFrameOrderBase::referencePriceText(PriceSource source) const
{
    if (!m_work.quote) {
        return QString();
    }
    if (source == PriceSource::Bid1) {
        const std::optional<QList<NS_service::TXSDecimal>> &bids = m_work.quote->m_fBuyPrice;
        return firstLevel(bids) > 0 ? bids->first().text() : u"0"_s;
    }
    const std::optional<QList<NS_service::TXSDecimal>> &asks = m_work.quote->m_fSellPrice;
    const QString askText = asks && !asks->isEmpty() ? asks->first().text() : QString();
    if (source == PriceSource::Ask1 || firstLevel(asks) > 0) {
        return askText;
    }
    bool ok = false;
    const double last = m_work.quote->m_fNewPrice.toDouble(&ok);
    return ok && std::isfinite(last) && last > 0 ? m_work.quote->m_fNewPrice.text() : u"0"_s;
}

// Picks the sell or buy fee pair according to sellFees and scales the cash by cashShare before
// calling maxBuyable. Gives nullopt when the cash or either fee rate is no number.
std::optional<qint32> TFrameOrderBase::maximumAt(double price) const
{
    const std::optional<double> cash = parseNumber(m_work.cashText);
    if (!cash) {
        return std::nullopt;
    }
    const NS_service::JiaoYiShiJianInfo &fees = context().operatorInfo.feeInfo;
    bool commissionOk = false;
    bool taxOk = false;
    const double commission = (m_rules.sellFees ? fees.sell_shouxufei : fees.buy_shouxufei).toDouble(&commissionOk);
    const double tax = (m_rules.sellFees ? fees.sell_shui : fees.buy_shui).toDouble(&taxOk);
    if (!commissionOk || !taxOk) {
        return std::nullopt;
    }
    return maxBuyable(*cash * m_rules.cashShare, price, commission, tax);
}

bool TFrameOrderBase::quoteStep(NS_service::ServiceSoap &service)
{
    return quoteStep(service, m_rules.checks, m_rules.source);
}

// Runs the lookup, then fetches the cash again and computes the maximum at the reference price.
// message.ok is true only when all of these succeed, and the return value matches it.
bool TFrameOrderBase::quoteStep(NS_service::ServiceSoap &service, QuoteLookup::MarketChecks checks, PriceSource source)
{
    const QuoteLookup::Outcome lookup = QuoteLookup::lookUp(service, m_work.stockCode, m_work.quote, checks);
    message.ok = lookup.ok;
    message.text = lookup.text;
    if (!lookup.ok) {
        return false;
    }
    // Reset after a successful lookup, so any failure in the block below leaves ok false.
    message.ok = false;
    guarded(
        [&] {
            const QString accountId = QString::number(context().operatorInfo.currentAccount.accountID);
            m_work.cashText = service.getAccountValueByFieldName(accountId, u"现金余额"_s, u"decimal"_s);
            const std::optional<double> cash = parseNumber(m_work.cashText);
            if (!cash) {
                fail(message, noCashDataText());
                return;
            }
            const double price = referencePrice(source);
            if (!(price > 0)) {
                // No ask to buy from and (for pre-orders) no last price: there is nothing to divide by.
                fail(message, source == PriceSource::Ask1OrLast ? u"最新价为0"_s : noCashDataText());
                return;
            }
            const std::optional<qint32> maximum = maximumAt(price);
            if (!maximum) {
                fail(message, noCashDataText());
                return;
            }
            m_work.maximum = *maximum;
            // A pre-order is placed at its own price, which may be lower than the market's: not affording a
            // lot at the market price is no reason to refuse it, only having no cash at all is.
            const bool ownPrice = m_widgets.orderPriceBox != nullptr;
            // For example, cash 500 at a price of 10 gives a maximum of 0: a market order is
            // refused, a pre-order is not.
            if (ownPrice ? !(*cash > 0) : m_work.maximum <= 0) {
                fail(message, shortOfCashText());
                return;
            }
            message.ok = true;
            message.text = u"获取个股实时行情完成。"_s;
        },
        noCashDataText());
    return message.ok;
}

void TFrameOrderBase::resetStockFields()
{
    m_widgets.nameBox->clear();
    m_widgets.priceBox->clear();
    if (m_widgets.orderPriceBox) {
        m_widgets.orderPriceBox->clear();
    }
    m_widgets.maximumBox->clear();
    ShowReady();
    // The panel is cleared last, after the boxes and the status line.
    m_widgets.quotePanel->ShowQuote(nullptr);
}

void TFrameOrderBase::completeQuote(PriceSource source)
{
    // The quote held is passed to the panel in both cases; the panel clears itself when there is
    // none or it cannot be shown.
    m_widgets.quotePanel->ShowQuote(m_work.quote);
    if (message.ok) {
        m_widgets.okButton->setEnabled(true);
        // Relies on m_work.quote being present whenever message.ok is true.
        m_widgets.nameBox->setText(m_work.quote->m_szName.value_or(QString()));
        m_widgets.priceBox->setText(referencePriceText(source));
        m_widgets.maximumBox->setText(QString::number(m_work.maximum));
    } else {
        promptWhenShortOfCash();
        m_widgets.okButton->setEnabled(false);
        m_widgets.nameBox->clear();
        m_widgets.priceBox->clear();
        m_widgets.maximumBox->clear();
    }
}

void TFrameOrderBase::completeBuyCheck(qint32 quoteCode)
{
    // The quote step is chained only when the check passed; until then the status line shows the
    // check's text.
    ShowStatus(message.text);
    if (message.ok) {
        startWork(quoteCode);
    }
}

void TFrameOrderBase::completeCash()
{
    ShowStatus(message.text);
    m_widgets.cashLabel->setText(m_work.cashText);
    promptWhenShortOfCash();
}

void TFrameOrderBase::completeOrderSent(qint32 cashCode)
{
    // The text is copied because the startWork below overwrites message. The message box is shown
    // before the cash fetch starts.
    const QString text = message.text;
    ShowStatus(text);
    m_widgets.okButton->setEnabled(false);
    m_widgets.codeBox->clear();
    m_widgets.quantityBox->clear();
    resetStockFields();
    MessageBox::information(this, text);
    m_widgets.codeBox->setFocus();
    startWork(cashCode, u"获取账户现金余额..."_s);
}

// The rules run in this order: both numbers parse, the quantity is positive, it is not above the
// maximum box, and it is whole lots. With a maximum of 900, a quantity of 950 fails as over the
// maximum before the lot rule, and 250 fails as not whole lots. The maximum is read from its box,
// so an empty box gives "数量错误".
bool TFrameOrderBase::quantityRulesPass(const QuantityTexts &texts, bool offerRecharge)
{
    const QString half = Option::ToHalfWidth(m_widgets.quantityBox->text());
    if (half != m_widgets.quantityBox->text()) {
        m_widgets.quantityBox->setText(half);
    }
    bool maximumOk = false;
    bool quantityOk = false;
    const int maximum = m_widgets.maximumBox->text().trimmed().toInt(&maximumOk);
    const int quantity = half.trimmed().toInt(&quantityOk);
    if (!maximumOk || !quantityOk) {
        return refuseRule(u"数量错误"_s);
    }
    if (quantity <= 0) {
        return refuseRule(texts.notPositive);
    }
    if (maximum < quantity) {
        refuseRule(texts.overMaximum);
        if (offerRecharge) {
            rechargePrompt();
        }
        return false;
    }
    if (quantity % 100 != 0) {
        return refuseRule(texts.notWholeLots);
    }
    // Both values are stored only when every rule has passed.
    m_work.quantity = quantity;
    m_work.maximum = maximum;
    return true;
}

void TFrameOrderBase::rechargePrompt()
{
    // An operator whose dasai is 1 is never offered a recharge.
    if (context().operatorInfo.dasai == 1) {
        return;
    }
    if (MessageBox::question(this, m_rules.title, u"资金不足，你需要马上进行充值？"_s)) {
        // Whether the browser could be asked does not matter to the order.
        UrlOpener::open(context().config.paymentPage);
    }
}

void TFrameOrderBase::promptWhenShortOfCash()
{
    // Matches the exact text, so only failures reported with shortOfCashText offer a recharge.
    if (message.text == shortOfCashText()) {
        rechargePrompt();
    }
}
