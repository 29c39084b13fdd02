#pragma once

#include "TFrameOrderBase.h"
#include "VipAccount.h"

#include <memory>

namespace Ui {
class TFrameMaiKong;
}

/// "卖空": a member sells short, on his VIP account, a stock he does not hold, at a price he enters inside
/// the day's band. Half of the account's cash is the basis of the largest quantity; the position is closed
/// later in the close-short pane.
class TFrameMaiKong : public TFrameOrderBase
{
    Q_OBJECT

public:
    TFrameMaiKong(QWidget *panel, Observer *host, QLabel *statusControl, Option::AppContext &context);
    ~TFrameMaiKong() override;

    static QString title();

    /// Members only; the trading-time gate (the pane stays open when it refuses); then the sale, every
    /// check made afresh.
    void button_okClick() override;
    void OnBackWorkDone() override;

protected:
    /// MaiKong_Check: only 1 lets the stock be shorted.
    void checkStep(NS_service::ServiceSoap &service) override;
    /// The quote lookup; a suspended stock (also the quote held from before) cannot be shorted.
    bool quoteStep(NS_service::ServiceSoap &service) override;
    /// The cash, the check, the quote, the quantity and price rules, then DOmaikong.
    void orderStep(NS_service::ServiceSoap &service) override;
    void priceAccepted(double price) override;

private:
    /// The largest short sale at `price`, shown and proposed as the quantity; less than one lot says
    /// "资金不足" and offers the recharge. Nothing when the cash or the price cannot give one.
    void showShortMaximum(double price);

    std::unique_ptr<Ui::TFrameMaiKong> m_ui;
    VipAccount m_vip;
};
