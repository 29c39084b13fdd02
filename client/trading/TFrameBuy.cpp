/*
 * The real-time buy pane. The base class does the shared pane work, configured through
 * setUpOrderPane. This file adds the close button and the order step, which buys at ask 1 of a
 * fresh quote.
 */
#include "TFrameBuy.h"
#include "ui_TFrameBuy.h"

#include <QLineEdit>
#include <QPushButton>

using namespace Qt::StringLiterals;

TFrameBuy::TFrameBuy(QWidget *panel, Observer *host, QLabel *statusControl, Option::AppContext &context)
    : TFrameOrderBase(panel, host, statusControl, context), m_ui(std::make_unique<Ui::TFrameBuy>())
{
    m_ui->setupUi(this);
    // Asks the base to refuse a suspended or limit-up stock after the quote step and to take the
    // price from the first ask level.
    setUpOrderPane({title(), QuoteLookup::MarketChecks::SuspendedOrLimitUp, PriceSource::Ask1, true});
    connect(m_ui->button_return, &QPushButton::clicked, this, &TFrameBuy::button_returnClick);
}

TFrameBuy::~TFrameBuy() = default;

QString TFrameBuy::title()
{
    return u"实时买入"_s;
}

void TFrameBuy::button_returnClick()
{
    if (host) {
        host->CloseFrame();
    }
}

void TFrameBuy::orderStep(NS_service::ServiceSoap &service)
{
    if (!quoteStep(service)) {
        return;
    }
    // The price may have risen since the quantity was checked against the shown maximum.
    if (m_work.quantity > m_work.maximum) {
        fail(message, shortOfCashText());
        return;
    }
    // The sent price is the ask-1 text of the fresh quote; the remaining fixed strings are passed
    // to DOBuyNow_vip as given.
    sendOrder(referencePriceText(PriceSource::Ask1), u"交易成功。"_s, [&](const OrderTicket &order) {
        return service.DOBuyNow_vip(order.label, order.name, order.price, order.quantity, order.account, order.user,
                                    u"0"_s, u"实时买入"_s, order.vip, u"0"_s);
    });
}
