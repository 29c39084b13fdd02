#pragma once

#include "TFrameOrderBase.h"

#include <memory>

class QTimer;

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
    using BUY = OrderRecord;

    /// Work codes.
    enum Code : qint32
    {
        QuoteStep = 0,
        PreOrder = 1,
        CheckStep = 2,
        CashStep = 3,
    };

    TFrameBuypre(QWidget *panel, Observer *host, QLabel *statusControl, Option::AppContext &context);
    ~TFrameBuypre() override;

    void DoBackWork() override;
    void OnBackWorkDone() override;

    static QString title();

    void Timer1Timer();
    void ComboBox_accountNameCloseUp();
    void button_okClick();

protected:
    void textBox_labelExit(QLineEdit *sender) override;
    void textBox_labelKeyDown(QLineEdit *sender, int key) override;

private:
    /// Half-width price, a number above 0 inside the day's band; a valid price recomputes the maximum at it.
    bool priceRulesPass();
    void runStep(NS_service::ServiceSoap &proxy);
    void preOrder(NS_service::ServiceSoap &service);

    std::unique_ptr<Ui::TFrameBuypre> m_ui;
    QTimer *Timer1 = nullptr;
};
