#pragma once

#include "OrderWidgets.h"
#include "QuoteLookup.h"
#include "ReportList.h"
#include "TFrameBase.h"
#include "VipAccount.h"

#include <QList>
#include <QString>

#include <functional>
#include <memory>
#include <optional>

class QTimer;

/// What the two sell panes and the close-short pane share: the positions of the account in a list (the
/// sellable holdings, sortable, unless the pane lists something else), choosing a row (its quote, its whole
/// quantity proposed), the quantity rules of selling (any positive quantity up to the row's, odd lots
/// included), sending the order and reloading the list after it.
///
/// Work codes: 0 list query, 1 quote step of the chosen row, 2 the order (the pane's own step).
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
    virtual void button_okClick();

    /// A number as the user typed it: surrounding blanks allowed, "." as the decimal point, finite.
    static std::optional<double> parseNumber(const QString &text);
    /// A whole number as typed: surrounding blanks allowed, decimal digits with an optional sign.
    static std::optional<qint32> parseInteger(const QString &text);
    /// The leading decimal digits of a text as a number; 0 when there are none.
    static qint32 leadingNumber(const QString &text);

protected:
    TFrameSellBase(QWidget *panel, Observer *host, QLabel *statusControl, Option::AppContext &context);

    /// The sellable holdings' columns.
    static QList<ReportColumn> holdingsColumns();

    /// How a pane differs from the sell panes: what its list holds, how it speaks of it, and its rules.
    struct PaneRules
    {
        QList<ReportColumn> columns = holdingsColumns();
        bool sortable = true;
        QString querying = QStringLiteral("获取账户持股数据...");
        QString listed = QStringLiteral("获取账户持股数据...完成。");
        /// A failed query is no proof of an empty list: it says so.
        QString listFailed = QStringLiteral("获取账户持股数据...失败（或无数据）。");
        QString refreshing = QStringLiteral("交易完成，刷新持股列表");
        QuoteLookup::MarketChecks checks = QuoteLookup::MarketChecks::SuspendedOrLimitDown;
        QString overMaximum = QStringLiteral("数量不能大于可卖数量");
        QString zeroPrice = QStringLiteral("价格不能为0");
        /// What the order does, in its success text.
        QString verb = QStringLiteral("卖出");
        /// Set for a members-only pane: it works on this account alone and makes it current before every
        /// unit of work. Otherwise the user picks any of his accounts.
        VipAccount *vipAccount = nullptr;
    };

    /// After setupUi: finds the order widgets, fills the account box, disables `button_ok`, connects the
    /// account box, the list and `button_ok`, and enables Timer1.
    void setUpSellPane(const PaneRules &rules);
    /// setUpSellPane for a sell pane.
    void setUpSellPane();
    /// The list query (code 0): the rows to show, one text per column. The sell panes list the sellable
    /// holdings; a pane that lists something else overrides it. Failures are thrown.
    virtual QList<QStringList> listQuery(NS_service::ServiceSoap &service);
    /// A row was chosen, before its quote step; `index` is its row in the list, which is its place in the
    /// last answer unless the list was sorted.
    virtual void rowChosen(int /*index*/) {}
    const OrderWidgets &widgets() const { return m_widgets; }

    // Handlers shared by both panes.
    void Timer1Timer();
    void ComboBox_accountNameCloseUp(int index);
    void listView1SelectItem();
    void listView1ColumnClick(int column);

    /// The quantity rules of selling: a quantity is typed, both quantities are whole numbers (the typed one
    /// first turned half-width and written back), above 0, not above the row's quantity. A valid quantity
    /// enables `button_ok` and is stored with the code and maximum. A refusal is shown on the status line
    /// and becomes the step's text.
    bool sellQuantityRules();
    /// The order price: typed, half-width (written back), a number, above 0, strictly inside the day's
    /// band of the held quote. A valid price is stored in the work record; a refusal is shown and becomes
    /// the step's text.
    bool priceRules();
    /// Before an order is sent: when another window has made another account current, the pane follows it
    /// (AccountChangeRule), reloads its holdings and sends nothing (false).
    bool ensureOwnAccount();

    /// The quote lookup of the work record's code with the pane's checks (the sell panes': suspended,
    /// limit-down); fills `message`.
    void quoteStep(NS_service::ServiceSoap &service);
    /// Sends the order at `price` through `call` and fills `message`: true is success with
    /// "<name> <code>: 以<price>价格<verb><quantity>股，" and `doneText`, false and a SOAP fault "操作失败", a
    /// transport failure the network-failure text.
    void sendOrder(const QString &price, const QString &doneText,
                   const std::function<bool(NS_service::ServiceSoap &, const OrderTicket &)> &call);
    /// The bid 1 text of the held quote as received, or empty.
    QString bid1Text() const;
    /// The text of the best level of `levels` as received, or empty.
    static QString firstLevelText(const std::optional<QList<NS_service::TXSDecimal>> &levels);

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
    void listStep();
    void listDone();
    void orderDone();
    void startListQuery();
    bool refuseRule(const QString &text);

    OrderWidgets m_widgets;
    PaneRules m_rules;
    ReportList *m_report = nullptr;
    QList<NS_service::ChiGu_forSellInfo> m_holdings;
    QList<QStringList> m_rows;
};
