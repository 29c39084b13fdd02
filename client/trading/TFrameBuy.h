#pragma once

#include "TFrameOrderBase.h"

#include <memory>

namespace Ui {
class TFrameBuy;
}

/// "实时买入": buys a stock at once at the best ask. The user picks an account, enters a six-digit code,
/// sees the quote, the price and the largest quantity the cash allows, and confirms a quantity in whole lots.
class TFrameBuy : public TFrameOrderBase
{
    Q_OBJECT

public:
    TFrameBuy(QWidget *panel, Observer *host, QLabel *statusControl, Option::AppContext &context);
    ~TFrameBuy() override;

    static QString title();

    void button_returnClick();

protected:
    /// The order at ask 1 of a fresh quote (code 1).
    void orderStep(NS_service::ServiceSoap &service) override;

private:
    std::unique_ptr<Ui::TFrameBuy> m_ui;
};
