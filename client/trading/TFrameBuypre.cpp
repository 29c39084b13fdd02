#include "TFrameBuypre.h"
#include "ui_TFrameBuypre.h"

#include <QLineEdit>
#include <QPushButton>

using namespace Qt::StringLiterals;

TFrameBuypre::TFrameBuypre(QWidget *panel, Observer *host, QLabel *statusControl, Option::AppContext &context)
    : TFrameOrderBase(panel, host, statusControl, context), m_ui(std::make_unique<Ui::TFrameBuypre>())
{
    m_ui->setupUi(this);
    // Pre-orders are also placed for a stock at its limit; nothing is confirmed before a quote.
    setUpOrderPane({title(), QuoteLookup::MarketChecks::Suspended, PriceSource::Ask1OrLast, false});
}

TFrameBuypre::~TFrameBuypre() = default;

QString TFrameBuypre::title()
{
    return u"埋单买入"_s;
}

void TFrameBuypre::orderStep(NS_service::ServiceSoap &service)
{
    if (!quoteStep(service)) {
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
    sendOrder(wireNumber(m_work.price), u"下单成功。"_s, [&](const OrderTicket &order) {
        return service.DOBuyPre(order.label, order.name, order.price, order.quantity, order.account, order.user,
                                order.vip);
    });
}
