#include "TFrameSellpre.h"

#include "HalfWidth.h"
#include "ui_TFrameSellpre.h"

#include <QFocusEvent>
#include <QKeyEvent>
#include <QTimer>

using namespace Qt::StringLiterals;

TFrameSellpre::TFrameSellpre(QWidget *panel, Observer *host, QLabel *statusControl, Option::AppContext &context)
    : TFrameSellBase(panel, host, statusControl, context), m_ui(std::make_unique<Ui::TFrameSellpre>())
{
    m_ui->setupUi(this);
    SellWidgets controls;
    controls.accountBox = m_ui->ComboBox_accountName;
    controls.list = m_ui->listView1;
    controls.codeBox = m_ui->textBox_label;
    controls.nameBox = m_ui->textBox_name;
    controls.priceBox = m_ui->textBox_price;
    controls.orderPriceBox = m_ui->textBox_price1;
    controls.maximumBox = m_ui->textBox_num0;
    controls.quantityBox = m_ui->textBox_num1;
    controls.okButton = m_ui->button_ok;
    controls.quotePanel = m_ui->FrameHangQingBase1;
    connect(m_ui->button_ok, &QPushButton::clicked, this, &TFrameSellpre::button_okClick);
    for (QLineEdit *box : {m_ui->textBox_label, m_ui->textBox_name, m_ui->textBox_price, m_ui->textBox_price1,
                           m_ui->textBox_num0, m_ui->textBox_num1}) {
        box->installEventFilter(this);
    }
    setUpSellPane(controls);
}

TFrameSellpre::~TFrameSellpre() = default;

bool TFrameSellpre::eventFilter(QObject *watched, QEvent *event)
{
    auto *box = qobject_cast<QLineEdit *>(watched);
    if (!box) {
        return TFrameSellBase::eventFilter(watched, event);
    }
    if (event->type() == QEvent::FocusOut) {
        const Qt::FocusReason reason = static_cast<QFocusEvent *>(event)->reason();
        // Switching windows or opening a popup is not leaving the box, nor is the box being disabled.
        if (reason != Qt::ActiveWindowFocusReason && reason != Qt::PopupFocusReason && box->isEnabled()) {
            textBox_num1Exit(box, reason);
        }
    } else if (event->type() == QEvent::KeyPress) {
        textBox_num1KeyDown(box, static_cast<QKeyEvent *>(event)->key());
    }
    return TFrameSellBase::eventFilter(watched, event);
}

void TFrameSellpre::textBox_num1Exit(QLineEdit *sender, Qt::FocusReason reason)
{
    QWidget *next = nullptr;
    if (sender == m_ui->textBox_price1) {
        if (priceRules()) {
            next = m_ui->textBox_num1;
        }
    } else if (sender == m_ui->textBox_num1) {
        if (sellQuantityRules()) {
            next = m_ui->button_ok;
        }
    }
    // A click chose where the focus goes; only a key or a programmatic move is redirected. The move waits
    // until the focus change under way has finished.
    if (next && (reason == Qt::TabFocusReason || reason == Qt::OtherFocusReason)) {
        QTimer::singleShot(0, next, [next] {
            if (next->isEnabled()) {
                next->setFocus();
            }
        });
    }
}

void TFrameSellpre::textBox_num1KeyDown(QLineEdit *sender, int key)
{
    const bool enter = key == Qt::Key_Return || key == Qt::Key_Enter;
    if (sender == m_ui->textBox_price1) {
        if (enter) {
            m_ui->textBox_num1->setFocus(Qt::OtherFocusReason);
        } else {
            ShowReady();
        }
    } else if (sender == m_ui->textBox_num1 && !enter) {
        ShowReady();
    }
}

bool TFrameSellpre::priceRules()
{
    QLineEdit *box = m_ui->textBox_price1;
    if (box->text().trimmed().isEmpty()) {
        ShowStatus(u"请输入交易价格"_s);
        return false;
    }
    const QString halfWidth = Option::ToHalfWidth(box->text());
    if (halfWidth != box->text()) {
        box->setText(halfWidth);
    }
    const std::optional<double> price = parseNumber(box->text());
    if (!price) {
        ShowStatus(u"价格错误"_s);
        return false;
    }
    m_sell.price = *price;
    if (*price <= 0) {
        ShowStatus(u"价格不能为0"_s);
        return false;
    }
    if (!CheckPriceBand(m_sell.quote.value_or(NS_service::STRUCTExV3{}), *price)) {
        ShowStatus(u"价格不能超出涨跌幅度"_s);
        return false;
    }
    return true;
}

void TFrameSellpre::button_okClick()
{
    if (!priceRules() || !sellQuantityRules()) {
        return;
    }
    if (!CheckTradingTime()) {
        if (host) {
            host->CloseFrame();
        }
        return;
    }
    if (!ensureOwnAccount()) {
        return;
    }
    message.code = OrderStep;
    m_ui->button_ok->setEnabled(false);
    worker->DoBackWork();
}

void TFrameSellpre::orderStep()
{
    quoteStep(*service());
    // The band is judged on whatever quote is held, also when the fresh lookup failed.
    if (m_sell.quote && !CheckPriceBand(*m_sell.quote, m_sell.price)) {
        message.ok = false;
        message.text = u"价格不能超出涨跌幅度"_s;
    }
    if (!message.ok) {
        return;
    }
    const NS_service::STRUCTExV3 &quote = *m_sell.quote;
    const QString label = quote.m_szLabel.value_or(QString());
    const QString name = quote.m_szName.value_or(QString());
    const QString price = wireNumber(m_sell.price);
    const QString quantity = QString::number(m_sell.quantity);
    const Option::OperatorInfo &info = context().operatorInfo;
    const QString account = QString::number(info.currentAccount.accountID);
    const QString vip = vipFlag();
    sendOrder(
        [&](NS_service::ServiceSoap &service) {
            return service.DOSellPre(label, name, price, quantity, account, info.loginName, vip);
        },
        name + u" "_s + label + u": 以"_s + price + u"价格"_s + u"卖出"_s + quantity + u"股，下单成功。"_s);
}

void TFrameSellpre::quoteReady()
{
    m_ui->button_ok->setEnabled(true);
    m_ui->textBox_price1->setEnabled(true);
    m_ui->textBox_num1->setEnabled(true);
    // Bid 1, else the last price, else 0: the box always says what the market offers.
    const NS_service::STRUCTExV3 &quote = *m_sell.quote;
    QString shown = u"0"_s;
    if (parseNumber(bid1Text()).value_or(0) > 0) {
        shown = bid1Text();
    } else if (quote.m_fNewPrice.toDouble() > 0) {
        shown = quote.m_fNewPrice.text();
    }
    m_ui->textBox_price->setText(shown);
    m_ui->textBox_price1->setFocus(Qt::OtherFocusReason);
}
