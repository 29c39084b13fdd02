#include "TFrameBuypre.h"
#include "ui_TFrameBuypre.h"

#include "HalfWidth.h"

#include <QComboBox>
#include <QLineEdit>
#include <QPushButton>
#include <QTimer>

using namespace Qt::StringLiterals;

TFrameBuypre::TFrameBuypre(QWidget *panel, Observer *host, QLabel *statusControl, Option::AppContext &context)
    : TFrameOrderBase(panel, host, statusControl, context), m_ui(std::make_unique<Ui::TFrameBuypre>())
{
    m_ui->setupUi(this);
    m_ui->Label_ye->clear();
    move(0, y());

    OrderWidgets widgets;
    widgets.accountBox = m_ui->ComboBox_accountName;
    widgets.cashLabel = m_ui->Label_ye;
    widgets.codeBox = m_ui->textBox_label;
    widgets.nameBox = m_ui->textBox_name;
    widgets.priceBox = m_ui->textBox_price;
    widgets.orderPriceBox = m_ui->textBox_price1;
    widgets.maximumBox = m_ui->textBox_num0;
    widgets.quantityBox = m_ui->textBox_num1;
    widgets.okButton = m_ui->button_ok;
    widgets.quotePanel = m_ui->FrameHangQingBase1;
    setUpOrderPane(widgets, title());

    connect(m_ui->ComboBox_accountName, &QComboBox::activated, this, &TFrameBuypre::ComboBox_accountNameCloseUp);
    connect(m_ui->button_ok, &QPushButton::clicked, this, &TFrameBuypre::button_okClick);

    m_ui->button_ok->setEnabled(false);
    Timer1 = new QTimer(this);
    Timer1->setObjectName(u"Timer1"_s);
    Timer1->setInterval(500);
    connect(Timer1, &QTimer::timeout, this, &TFrameBuypre::Timer1Timer);
    Timer1->start();
}

TFrameBuypre::~TFrameBuypre() = default;

QString TFrameBuypre::title()
{
    return u"埋单买入"_s;
}

void TFrameBuypre::Timer1Timer()
{
    Timer1->stop();
    if (!CheckTradingTime()) {
        if (host) {
            host->CloseFrame();
        }
        return;
    }
    m_ui->textBox_label->setEnabled(true);
    m_ui->textBox_price1->setEnabled(true);
    m_ui->textBox_num1->setEnabled(true);
    // Nothing to confirm until a quote step has succeeded.
    m_ui->button_ok->setEnabled(false);
    startWork(CashStep, u"获取账户现金余额..."_s);
}

void TFrameBuypre::ComboBox_accountNameCloseUp()
{
    changeAccount(CashStep);
}

void TFrameBuypre::textBox_labelExit(QLineEdit *sender)
{
    if (sender == m_ui->textBox_label) {
        acceptCode(CheckStep);
    } else if (sender == m_ui->textBox_price1) {
        priceRulesPass();
    } else if (sender == m_ui->textBox_num1) {
        quantityRulesPass(buyQuantityTexts(), false);
    }
}

void TFrameBuypre::textBox_labelKeyDown(QLineEdit *sender, int key)
{
    const bool enter = key == Qt::Key_Return || key == Qt::Key_Enter;
    if (sender == m_ui->textBox_label || sender == m_ui->textBox_price1) {
        if (!enter) {
            ShowReady();
        } else if (sender == m_ui->textBox_label) {
            m_ui->textBox_price1->setFocus(Qt::TabFocusReason);
        } else {
            m_ui->textBox_num1->setFocus(Qt::TabFocusReason);
        }
    } else if (sender == m_ui->textBox_num1 && !enter) {
        ShowReady();
    }
}

bool TFrameBuypre::priceRulesPass()
{
    const QString half = Option::ToHalfWidth(m_ui->textBox_price1->text());
    if (half != m_ui->textBox_price1->text()) {
        m_ui->textBox_price1->setText(half);
    }
    const std::optional<double> price = parseNumber(half);
    if (!price) {
        ShowStatus(u"价格错误"_s);
        return false;
    }
    if (!(*price > 0)) {
        ShowStatus(u"价格不能为0"_s);
        return false;
    }
    if (!CheckPriceBand(m_work.quote.value_or(NS_service::STRUCTExV3{}), *price)) {
        ShowStatus(u"价格不能超出涨跌幅度"_s);
        return false;
    }
    // The largest quantity follows the price the order will be placed at.
    if (const std::optional<qint32> maximum = maximumAt(*price)) {
        m_work.maximum = *maximum;
        m_ui->textBox_num0->setText(QString::number(*maximum));
    }
    return true;
}

void TFrameBuypre::button_okClick()
{
    if (!quantityRulesPass(buyQuantityTexts())) {
        return;
    }
    // The price is judged before it is used: a price that is no number never reaches the order.
    if (!priceRulesPass()) {
        return;
    }
    if (!CheckTradingTime()) {
        if (host) {
            host->CloseFrame();
        }
        return;
    }
    if (!ensureOwnAccount(CashStep)) {
        return;
    }
    m_work.stockCode = m_ui->textBox_label->text();
    m_work.quantity = m_ui->textBox_num1->text().trimmed().toInt();
    m_work.price = parseNumber(m_ui->textBox_price1->text()).value_or(0);
    m_ui->button_ok->setEnabled(false);
    startWork(PreOrder);
}

void TFrameBuypre::preOrder(NS_service::ServiceSoap &service)
{
    if (!quoteStep(service, QuoteLookup::MarketChecks::Suspended, PriceSource::Ask1OrLast)) {
        return;
    }
    if (!CheckPriceBand(*m_work.quote, m_work.price)) {
        fail(message, u"价格不能超出涨跌幅度"_s);
        return;
    }
    // The cash has to cover the order at its own price, not at the market's.
    const std::optional<qint32> maximum = maximumAt(m_work.price);
    if (!maximum) {
        fail(message, u"没有账户余额数据"_s);
        return;
    }
    m_work.maximum = *maximum;
    if (m_work.quantity > m_work.maximum) {
        fail(message, shortOfCashText());
        return;
    }
    const NS_service::STRUCTExV3 &quote = *m_work.quote;
    const QString label = quote.m_szLabel.value_or(QString());
    const QString name = quote.m_szName.value_or(QString());
    const QString price = wireNumber(m_work.price);
    const Option::OperatorInfo &info = context().operatorInfo;
    const QString vip = IsVipAccount(info.currentAccount.accountType.value_or(QString())) ? u"1"_s : u"0"_s;
    message.ok = false;
    guarded(
        [&] {
            const bool placed = service.DOBuyPre(label, name, price, QString::number(m_work.quantity),
                                                 QString::number(info.currentAccount.accountID), info.loginName, vip);
            if (!placed) {
                fail(message, u"操作失败"_s);
                return;
            }
            message.ok = true;
            message.text = name + u" "_s + label + u": 以"_s + price + u"价格"_s + u"买入"_s +
                           QString::number(m_work.quantity) + u"股，下单成功。"_s;
        },
        u"操作失败"_s);
}

void TFrameBuypre::DoBackWork()
{
    // The proxy is released before the completion, which may start the next unit of work.
    {
        const std::unique_ptr<NS_service::ServiceSoap> proxy = service();
        runStep(*proxy);
    }
    worker->OnBackWorkDone();
}

void TFrameBuypre::runStep(NS_service::ServiceSoap &proxy)
{
    switch (message.code) {
    case QuoteStep:
        quoteStep(proxy, QuoteLookup::MarketChecks::Suspended, PriceSource::Ask1OrLast);
        break;
    case PreOrder:
        preOrder(proxy);
        break;
    case CheckStep:
        buyCheckStep(proxy);
        break;
    case CashStep:
        cashStep(proxy);
        break;
    default:
        break;
    }
}

void TFrameBuypre::OnBackWorkDone()
{
    switch (message.code) {
    case QuoteStep:
        completeQuote(PriceSource::Ask1OrLast);
        if (message.ok) {
            // The current price is proposed as the order's price.
            m_ui->textBox_price1->setText(m_ui->textBox_price->text());
            m_ui->textBox_price1->setFocus(Qt::OtherFocusReason);
        }
        ShowStatus(message.text);
        break;
    case PreOrder:
        if (message.ok) {
            completeOrderSent(CashStep);
        } else {
            ShowStatus(message.text);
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
