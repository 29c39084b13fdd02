#pragma once

#include "OrderWidgets.h"
#include "QuoteLookup.h"
#include "TFrameBase.h"

#include <QList>
#include <QString>

#include <functional>
#include <memory>
#include <optional>

class QTimer;
class ReportList;

/// What the two sell panes share: the account's sellable holdings in a sortable list, choosing a holding
/// (its quote, the sellable quantity proposed), the quantity rules of selling (any positive quantity up to
/// the sellable one, odd lots included), sending the order and reloading the holdings after it.
///
/// Work codes: 0 holdings query, 1 quote step of the chosen holding, 2 the order (the pane's own step).
class TFrameSellBase : public TFrameBase
{
    Q_OBJECT

public:
    enum Code : qint32
    {
        HoldingsQuery = 0,
        QuoteStep = 1,
        OrderStep = 2,
    };

    /// The pane's work record.
    struct SELL
    {
        QString code;
        qint32 quantity = 0;
        /// The sellable quantity of the chosen holding.
        qint32 maximum = 0;
        /// The pre-order price (the real-time pane sells at bid 1 and leaves it 0).
        double price = 0;
        std::optional<NS_service::STRUCTExV3> quote;
    };

    ~TFrameSellBase() override;

    const SELL &record() const { return m_sell; }
    const QList<NS_service::ChiGu_forSellInfo> &holdings() const { return m_holdings; }

    /// The one-shot start timer (1000 ms), enabled at creation.
    QTimer *Timer1 = nullptr;

    void DoBackWork() override;
    void OnBackWorkDone() override;

    /// The order price (pre-order pane) and quantity rules, the gate and the account check, then the order.
    void button_okClick();

    /// A number as the user typed it: surrounding blanks allowed, "." as the decimal point, finite.
    static std::optional<double> parseNumber(const QString &text);
    /// A whole number as typed: surrounding blanks allowed, decimal digits with an optional sign.
    static std::optional<qint32> parseInteger(const QString &text);
    /// The leading decimal digits of a text as a number; 0 when there are none.
    static qint32 leadingNumber(const QString &text);

protected:
    TFrameSellBase(QWidget *panel, Observer *host, QLabel *statusControl, Option::AppContext &context);

    /// After setupUi: finds the order widgets, fills the account box, disables `button_ok`, connects the
    /// account box, the list and `button_ok`, and enables Timer1.
    void setUpSellPane();
    const OrderWidgets &widgets() const { return m_widgets; }

    // Handlers shared by both panes.
    void Timer1Timer();
    void ComboBox_accountNameCloseUp(int index);
    void listView1SelectItem();
    void listView1ColumnClick(int column);

    /// The quantity rules of selling, shown on the status line: a quantity is typed, both quantities are
    /// whole numbers (the typed one first turned half-width and written back), above 0, not above the
    /// sellable quantity. A valid quantity enables `button_ok` and is stored with the code and maximum.
    bool sellQuantityRules();
    /// The pre-order price, shown on the status line: typed, half-width (written back), a number, above 0,
    /// strictly inside the day's band of the held quote. A valid price is stored in the work record.
    bool priceRules();
    /// Before an order is sent: when another window has made another account current, the pane's own
    /// account is made current again and its holdings reloaded instead of sending (false).
    bool ensureOwnAccount();

    /// The quote lookup of the work record's code with the sell panes' checks (suspended, limit-down);
    /// fills `message`.
    void quoteStep(NS_service::ServiceSoap &service);
    /// Sends the order at `price` through `call` and fills `message`: true is success with
    /// "<name> <code>: 以<price>价格卖出<quantity>股，" and `doneText`, false and a SOAP fault "操作失败", a
    /// transport failure the network-failure text.
    void sendOrder(const QString &price, const QString &doneText,
                   const std::function<bool(NS_service::ServiceSoap &, const OrderTicket &)> &call);
    /// The bid 1 text of the held quote as received, or empty.
    QString bid1Text() const;

    /// Empties the stock and quantity boxes (and the pre-order price box when `withOrderPrice`).
    void emptyFields(bool withOrderPrice);

    /// The order step (code 2), filling `message`.
    virtual void orderStep() = 0;
    /// The controls after a successful quote step (code 1).
    virtual void quoteReady() = 0;
    /// The controls after a failed order (code 2).
    virtual void orderFailed() {}

    SELL m_sell;

private:
    void holdingsStep();
    void holdingsDone();
    void orderDone();
    void startHoldingsQuery();

    OrderWidgets m_widgets;
    ReportList *m_report = nullptr;
    QList<NS_service::ChiGu_forSellInfo> m_holdings;
};
