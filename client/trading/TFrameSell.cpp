#include "TFrameSell.h"

#include "HalfWidth.h"
#include "ui_TFrameSell.h"

using namespace Qt::StringLiterals;

TFrameSell::TFrameSell(QWidget *panel, Observer *host, QLabel *statusControl, Option::AppContext &context)
    : TFrameSellBase(panel, host, statusControl, context), m_ui(std::make_unique<Ui::TFrameSell>())
{
    m_ui->setupUi(this);
    SellWidgets controls;
    controls.accountBox = m_ui->ComboBox_accountName;
    controls.list = m_ui->listView1;
    controls.codeBox = m_ui->textBox_label;
    controls.nameBox = m_ui->textBox_name;
    controls.priceBox = m_ui->textBox_price;
    controls.maximumBox = m_ui->textBox_num0;
    controls.quantityBox = m_ui->textBox_num1;
    controls.okButton = m_ui->button_ok;
    controls.quotePanel = m_ui->FrameHangQingBase1;
    connect(m_ui->button_ok, &QPushButton::clicked, this, &TFrameSell::button_okClick);
    setUpSellPane(controls);
}

TFrameSell::~TFrameSell() = default;

void TFrameSell::button_okClick()
{
    if (!sellQuantityRules()) {
        return;
    }
    if (!CheckTradingTime()) {
        if (host) {
            host->CloseFrame();
        }
        return;
    }
    m_ui->textBox_num1->setText(Option::ToHalfWidth(m_ui->textBox_num1->text()));
    const std::optional<qint32> quantity = parseInteger(m_ui->textBox_num1->text());
    const std::optional<qint32> maximum = parseInteger(m_ui->textBox_num0->text());
    if (!quantity || !maximum) {
        ShowStatus(u"输入错误"_s);
        return;
    }
    m_sell.code = m_ui->textBox_label->text();
    m_sell.quantity = *quantity;
    m_sell.maximum = *maximum;
    if (!ensureOwnAccount()) {
        return;
    }
    message.code = OrderStep;
    m_ui->button_ok->setEnabled(false);
    worker->DoBackWork();
}

void TFrameSell::orderStep()
{
    quoteStep(*service());
    if (!message.ok) {
        return;
    }
    const NS_service::STRUCTExV3 &quote = *m_sell.quote;
    const QString label = quote.m_szLabel.value_or(QString());
    const QString name = quote.m_szName.value_or(QString());
    const QString price = bid1Text();
    const QString quantity = QString::number(m_sell.quantity);
    const Option::OperatorInfo &info = context().operatorInfo;
    const QString account = QString::number(info.currentAccount.accountID);
    const QString vip = vipFlag();
    sendOrder(
        [&](NS_service::ServiceSoap &service) {
            return service.DOSellNow(label, name, price, quantity, account, info.loginName, u"实时卖出"_s, u"0"_s, vip);
        },
        name + u" "_s + label + u": 以"_s + price + u"价格"_s + u"卖出"_s + quantity + u"股，交易成功。"_s);
}

void TFrameSell::quoteReady()
{
    m_ui->textBox_num1->setEnabled(true);
    m_ui->button_ok->setEnabled(true);
    m_ui->textBox_price->setText(bid1Text());
    m_ui->textBox_num1->setFocus();
}

void TFrameSell::orderFailed()
{
    m_ui->button_ok->setEnabled(true);
}
