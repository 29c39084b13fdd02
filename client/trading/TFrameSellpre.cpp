#include "TFrameSellpre.h"

#include "ui_TFrameSellpre.h"

#include <QFocusEvent>
#include <QKeyEvent>
#include <QTimer>

using namespace Qt::StringLiterals;

TFrameSellpre::TFrameSellpre(QWidget *panel, Observer *host, QLabel *statusControl, Option::AppContext &context)
    : TFrameSellBase(panel, host, statusControl, context), m_ui(std::make_unique<Ui::TFrameSellpre>())
{
    m_ui->setupUi(this);
    setUpSellPane();
    const OrderWidgets &boxes = widgets();
    for (QLineEdit *box :
         {boxes.codeBox, boxes.nameBox, boxes.priceBox, boxes.orderPriceBox, boxes.maximumBox, boxes.quantityBox}) {
        box->installEventFilter(this);
    }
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
    sendOrder(wireNumber(m_sell.price), u"下单成功。"_s,
              [](NS_service::ServiceSoap &service, const OrderTicket &order) {
                  return service.DOSellPre(order.label, order.name, order.price, order.quantity, order.account,
                                           order.user, order.vip);
              });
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
