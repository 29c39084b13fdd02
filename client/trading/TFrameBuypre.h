#pragma once

#include "TFrameOrderBase.h"

#include <memory>

namespace Ui {
class TFrameBuypre;
}

/// "埋单买入": places a pre-order to buy at a price the user chooses, which the service keeps pending until
/// the market reaches it. Works like the real-time buy with a price box inside the day's band, and is open
/// whenever pre-orders are allowed (also outside the trading sessions).
class TFrameBuypre : public TFrameOrderBase
{
    Q_OBJECT

public:
    TFrameBuypre(QWidget *panel, Observer *host, QLabel *statusControl, Option::AppContext &context);
    ~TFrameBuypre() override;

    static QString title();

protected:
    /// The pre-order at the typed price, the band and the cash checked on a fresh quote (code 1).
    void orderStep(NS_service::ServiceSoap &service) override;

private:
    std::unique_ptr<Ui::TFrameBuypre> m_ui;
};
