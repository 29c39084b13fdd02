#include "TFrameBuy.h"
#include "ui_TFrameBuy.h"

#include <QComboBox>
#include <QLineEdit>
#include <QPushButton>
#include <QTimer>

using namespace Qt::StringLiterals;

TFrameBuy::TFrameBuy(QWidget *panel, Observer *host, QLabel *statusControl, Option::AppContext &context)
    : TFrameOrderBase(panel, host, statusControl, context), m_ui(std::make_unique<Ui::TFrameBuy>())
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
    widgets.maximumBox = m_ui->textBox_num0;
    widgets.quantityBox = m_ui->textBox_num1;
    widgets.okButton = m_ui->button_ok;
    widgets.quotePanel = m_ui->FrameHangQingBase1;
    setUpOrderPane(widgets, title());

    connect(m_ui->ComboBox_accountName, &QComboBox::activated, this, &TFrameBuy::ComboBox_accountNameCloseUp);
    connect(m_ui->button_ok, &QPushButton::clicked, this, &TFrameBuy::button_okClick);
    connect(m_ui->button_return, &QPushButton::clicked, this, &TFrameBuy::button_returnClick);

    m_ui->button_ok->setEnabled(false);
    Timer1 = new QTimer(this);
    Timer1->setObjectName(u"Timer1"_s);
    Timer1->setInterval(500);
    connect(Timer1, &QTimer::timeout, this, &TFrameBuy::Timer1Timer);
    Timer1->start();
}

TFrameBuy::~TFrameBuy() = default;

QString TFrameBuy::title()
{
    return u"实时买入"_s;
}

void TFrameBuy::Timer1Timer()
{
    Timer1->stop();
    if (!CheckTradingTime()) {
        if (host) {
            host->CloseFrame();
        }
        return;
    }
    m_ui->textBox_label->setEnabled(true);
    m_ui->textBox_num1->setEnabled(true);
    m_ui->button_ok->setEnabled(true);
    startWork(CashStep, u"获取账户现金余额..."_s);
}

void TFrameBuy::ComboBox_accountNameCloseUp()
{
    changeAccount(CashStep);
}

void TFrameBuy::textBox_labelExit(QLineEdit *sender)
{
    if (sender == m_ui->textBox_label) {
        acceptCode(CheckStep);
    } else if (sender == m_ui->textBox_num1) {
        quantityRulesPass(buyQuantityTexts(), false);
    }
}

void TFrameBuy::textBox_labelKeyDown(QLineEdit *sender, int key)
{
    const bool enter = key == Qt::Key_Return || key == Qt::Key_Enter;
    if (sender == m_ui->textBox_label) {
        if (enter) {
            m_ui->textBox_num1->setFocus(Qt::TabFocusReason);
        } else {
            ShowReady();
        }
    } else if (sender == m_ui->textBox_num1 && !enter) {
        ShowReady();
    }
}

void TFrameBuy::button_okClick()
{
    if (!quantityRulesPass(buyQuantityTexts())) {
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
    m_ui->button_ok->setEnabled(false);
    startWork(Buy);
}

void TFrameBuy::button_returnClick()
{
    if (host) {
        host->CloseFrame();
    }
}

void TFrameBuy::buy(NS_service::ServiceSoap &service)
{
    if (!quoteStep(service, QuoteLookup::MarketChecks::SuspendedOrLimitUp, PriceSource::Ask1)) {
        return;
    }
    // The price may have risen since the quantity was checked against the shown maximum.
    if (m_work.quantity > m_work.maximum) {
        fail(message, shortOfCashText());
        return;
    }
    const NS_service::STRUCTExV3 &quote = *m_work.quote;
    const QString label = quote.m_szLabel.value_or(QString());
    const QString name = quote.m_szName.value_or(QString());
    const QString ask = referencePriceText(PriceSource::Ask1);
    const Option::OperatorInfo &info = context().operatorInfo;
    const QString vip = IsVipAccount(info.currentAccount.accountType.value_or(QString())) ? u"1"_s : u"0"_s;
    message.ok = false;
    guarded(
        [&] {
            const bool done = service.DOBuyNow_vip(label, name, ask, QString::number(m_work.quantity),
                                                   QString::number(info.currentAccount.accountID), info.loginName,
                                                   u"0"_s, u"实时买入"_s, vip, u"0"_s);
            if (!done) {
                fail(message, u"操作失败"_s);
                return;
            }
            message.ok = true;
            message.text = name + u" "_s + label + u": 以"_s + ask + u"价格"_s + u"买入"_s +
                           QString::number(m_work.quantity) + u"股，交易成功。"_s;
        },
        u"操作失败"_s);
}

void TFrameBuy::DoBackWork()
{
    // The proxy is released before the completion, which may start the next unit of work.
    {
        const std::unique_ptr<NS_service::ServiceSoap> proxy = service();
        runStep(*proxy);
    }
    worker->OnBackWorkDone();
}

void TFrameBuy::runStep(NS_service::ServiceSoap &proxy)
{
    switch (message.code) {
    case QuoteStep:
        quoteStep(proxy, QuoteLookup::MarketChecks::SuspendedOrLimitUp, PriceSource::Ask1);
        break;
    case Buy:
        buy(proxy);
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

void TFrameBuy::OnBackWorkDone()
{
    switch (message.code) {
    case QuoteStep:
        completeQuote(PriceSource::Ask1);
        ShowStatus(message.text);
        break;
    case Buy:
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
