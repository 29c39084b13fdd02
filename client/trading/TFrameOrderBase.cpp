#include "TFrameOrderBase.h"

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

#include <cmath>
#include <limits>

using namespace Qt::StringLiterals;
using NS_service::STRUCTExV3;

namespace {

QString noCashDataText()
{
    return u"没有账户余额数据"_s;
}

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

std::optional<qint32> TFrameOrderBase::maxBuyable(double cash, double price, double commission, double tax)
{
    const double perShare = (1 + commission + tax) * price;
    if (!std::isfinite(cash) || !std::isfinite(perShare) || !(perShare > 0)) {
        return std::nullopt;
    }
    const double shares = std::trunc(cash / perShare);
    if (!std::isfinite(shares) || std::fabs(shares) > std::numeric_limits<qint32>::max()) {
        return std::nullopt;
    }
    const qint32 whole = static_cast<qint32>(shares);
    return whole / 100 * 100;
}

std::optional<double> TFrameOrderBase::parseNumber(const QString &text)
{
    bool ok = false;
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

void TFrameOrderBase::setUpOrderPane(const OrderWidgets &widgets, const QString &title)
{
    m_widgets = widgets;
    m_title = title;
    fillAccountBox(m_widgets.accountBox);
    for (QLineEdit *box : {m_widgets.codeBox, m_widgets.nameBox, m_widgets.priceBox, m_widgets.orderPriceBox,
                           m_widgets.maximumBox, m_widgets.quantityBox}) {
        if (box) {
            box->installEventFilter(this);
            m_watched.append(box);
        }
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
    return TFrameBase::eventFilter(watched, event);
}

void TFrameOrderBase::startWork(qint32 code, const QString &statusText)
{
    if (!statusText.isEmpty()) {
        ShowStatus(statusText);
    }
    message.code = code;
    worker->DoBackWork();
}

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
    if (m_widgets.codeBox->text() != code) {
        m_widgets.codeBox->setText(code);
    }
    resetStockFields();
    m_widgets.okButton->setEnabled(false);
    m_work.stockCode = code;
    startWork(checkCode, u"检查是否可交易"_s);
}

bool TFrameOrderBase::ensureOwnAccount(qint32 cashCode)
{
    if (accountMatches(m_widgets.accountBox)) {
        return true;
    }
    changeAccount(cashCode);
    return false;
}

void TFrameOrderBase::fail(TFrameBase::BackWorkMessage &message, const QString &text)
{
    message.ok = false;
    message.text = text;
}

void TFrameOrderBase::guarded(const std::function<void()> &step, const QString &failureText)
{
    try {
        step();
    } catch (const NS_service::TransportError &) {
        fail(message, NS_service::networkFailureText());
    } catch (const NS_service::ServiceFault &) {
        fail(message, failureText);
    }
}

void TFrameOrderBase::cashStep(NS_service::ServiceSoap &service)
{
    guarded(
        [&] {
            const QString accountId = QString::number(context().operatorInfo.currentAccount.accountID);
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

void TFrameOrderBase::buyCheckStep(NS_service::ServiceSoap &service)
{
    guarded(
        [&] {
            const QString accountId = QString::number(context().operatorInfo.currentAccount.accountID);
            const qint32 answer = service.Buy_Check(accountId, m_work.stockCode);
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

double TFrameOrderBase::referencePrice(PriceSource source) const
{
    if (!m_work.quote) {
        return 0;
    }
    const double ask = firstLevel(m_work.quote->m_fSellPrice);
    if (ask > 0 || source == PriceSource::Ask1) {
        return ask;
    }
    bool ok = false;
    const double last = m_work.quote->m_fNewPrice.toDouble(&ok);
    return ok && std::isfinite(last) && last > 0 ? last : 0;
}

QString TFrameOrderBase::referencePriceText(PriceSource source) const
{
    if (!m_work.quote) {
        return QString();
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

std::optional<qint32> TFrameOrderBase::maximumAt(double price) const
{
    const std::optional<double> cash = parseNumber(m_work.cashText);
    if (!cash) {
        return std::nullopt;
    }
    const NS_service::JiaoYiShiJianInfo &fees = context().operatorInfo.feeInfo;
    bool commissionOk = false;
    bool taxOk = false;
    const double commission = fees.buy_shouxufei.toDouble(&commissionOk);
    const double tax = fees.buy_shui.toDouble(&taxOk);
    if (!commissionOk || !taxOk) {
        return std::nullopt;
    }
    return maxBuyable(*cash, price, commission, tax);
}

bool TFrameOrderBase::quoteStep(NS_service::ServiceSoap &service, QuoteLookup::MarketChecks checks, PriceSource source)
{
    const QuoteLookup::Outcome lookup = QuoteLookup::lookUp(service, m_work.stockCode, m_work.quote, checks);
    message.ok = lookup.ok;
    message.text = lookup.text;
    if (!lookup.ok) {
        return false;
    }
    message.ok = false;
    guarded(
        [&] {
            const QString accountId = QString::number(context().operatorInfo.currentAccount.accountID);
            m_work.cashText = service.getAccountValueByFieldName(accountId, u"现金余额"_s, u"decimal"_s);
            if (!parseNumber(m_work.cashText)) {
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
            if (m_work.maximum <= 0) {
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
    m_widgets.quotePanel->ShowQuote(nullptr);
}

void TFrameOrderBase::completeQuote(PriceSource source)
{
    m_widgets.quotePanel->ShowQuote(m_work.quote);
    if (message.ok) {
        m_widgets.okButton->setEnabled(true);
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
        ShowStatus(u"数量错误"_s);
        return false;
    }
    if (quantity <= 0) {
        ShowStatus(texts.notPositive);
        return false;
    }
    if (maximum < quantity) {
        ShowStatus(texts.overMaximum);
        if (offerRecharge) {
            rechargePrompt();
        }
        return false;
    }
    if (quantity % 100 != 0) {
        ShowStatus(texts.notWholeLots);
        return false;
    }
    return true;
}

void TFrameOrderBase::rechargePrompt()
{
    if (context().operatorInfo.dasai == 1) {
        return;
    }
    if (MessageBox::question(this, m_title, u"资金不足，你需要马上进行充值？"_s)) {
        // Whether the browser could be asked does not matter to the order.
        UrlOpener::open(context().config.paymentPage);
    }
}

void TFrameOrderBase::promptWhenShortOfCash()
{
    if (message.text == shortOfCashText()) {
        rechargePrompt();
    }
}
