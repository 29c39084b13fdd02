#pragma once

#include "TFrameOrderBase.h"

#include <memory>

class QTimer;

namespace Ui {
class TFrameBuy;
}

/// "实时买入": buys a stock at once at the best ask. The user picks an account, enters a six-digit code,
/// sees the quote, the price and the largest quantity the cash allows, and confirms a quantity in whole lots.
class TFrameBuy : public TFrameOrderBase
{
    Q_OBJECT

public:
    using BUY = OrderRecord;

    /// Work codes.
    enum Code : qint32
    {
        QuoteStep = 0,
        Buy = 1,
        CheckStep = 2,
        CashStep = 3,
    };

    TFrameBuy(QWidget *panel, Observer *host, QLabel *statusControl, Option::AppContext &context);
    ~TFrameBuy() override;

    void DoBackWork() override;
    void OnBackWorkDone() override;

    static QString title();

    void Timer1Timer();
    void ComboBox_accountNameCloseUp();
    void button_okClick();
    void button_returnClick();

protected:
    void textBox_labelExit(QLineEdit *sender) override;
    void textBox_labelKeyDown(QLineEdit *sender, int key) override;

private:
    void runStep(NS_service::ServiceSoap &proxy);
    void buy(NS_service::ServiceSoap &service);

    std::unique_ptr<Ui::TFrameBuy> m_ui;
    QTimer *Timer1 = nullptr;
};
