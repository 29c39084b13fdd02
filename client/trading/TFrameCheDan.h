#pragma once

#include "TFrameBase.h"

#include <QList>
#include <QString>

#include <functional>
#include <memory>
#include <optional>

class QTimer;

namespace Ui {
class TFrameCheDan;
}

/// The order-cancel pane: lists the account's waiting pre-orders, shows the chosen one with the live quote
/// of its stock, and cancels it once the service confirms it is still waiting. It has no trading-time gate.
/// Work codes: 0 list the pre-orders, 2 quote of the chosen one, 3 may it be cancelled, 4 cancel it.
class TFrameCheDan : public TFrameBase
{
    Q_OBJECT

public:
    enum WorkCode : qint32
    {
        ListWork = 0,
        QuoteWork = 2,
        CheckWork = 3,
        CancelWork = 4,
    };

    /// The pane's work record.
    struct SELL
    {
        QString label;
        std::optional<NS_service::STRUCTExV3> quote = NS_service::STRUCTExV3{};
        /// Index of the chosen pre-order in the held list, -1 for none.
        qsizetype chosen = -1;
    };

    TFrameCheDan(QWidget *panel, Observer *host, QLabel *statusControl, Option::AppContext &context);
    ~TFrameCheDan() override;

    const QList<NS_service::CheDanInfo> &preOrders() const { return m_orders; }
    const SELL &work() const { return m_work; }

    void DoBackWork() override;
    void OnBackWorkDone() override;

    void Timer1Timer();
    void ComboBox_accountNameCloseUp();
    void listView1Click();
    void button_okClick();

private:
    const NS_service::CheDanInfo *chosen() const;
    /// Runs a service step on the chosen pre-order; none chosen, a SOAP fault or a failed call is "操作失败".
    void withChosen(const std::function<void(const NS_service::CheDanInfo &)> &step);
    void refresh();
    void showOrders();

    void listOrders();
    void lookUpQuote();
    void checkWaiting();
    void cancelOrder();

    std::unique_ptr<Ui::TFrameCheDan> m_ui;
    QTimer *m_timer1 = nullptr;
    QList<NS_service::CheDanInfo> m_orders;
    SELL m_work;
};
