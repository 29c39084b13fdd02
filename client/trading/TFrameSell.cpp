/*
 * Sells a held stock at the best bid: the shared base lists the holdings and fetches a quote when
 * a row is chosen, and this pane prices the order at bid 1 and sends DOSellNow.
 */
#include "TFrameSell.h"

#include "ui_TFrameSell.h"

using namespace Qt::StringLiterals;

TFrameSell::TFrameSell(QWidget *panel, Observer *host, QLabel *statusControl, Option::AppContext &context)
    : TFrameSellBase(panel, host, statusControl, context), m_ui(std::make_unique<Ui::TFrameSell>())
{
    m_ui->setupUi(this);
    setUpSellPane();
}

TFrameSell::~TFrameSell() = default;

void TFrameSell::orderStep()
{
    quoteStep(*service());
    if (!message.ok) {
        return;
    }
    // The quote was fetched again just above, so the bid sent is the current one rather than the
    // one on screen.
    sendOrder(bid1Text(), u"交易成功。"_s, [](NS_service::ServiceSoap &service, const OrderTicket &order) {
        return service.DOSellNow(order.label, order.name, order.price, order.quantity, order.account, order.user,
                                 u"实时卖出"_s, u"0"_s, order.vip);
    });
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
    // A refused or failed sale lets the user confirm again without choosing the row anew.
    m_ui->button_ok->setEnabled(true);
}
