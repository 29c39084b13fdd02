#pragma once

#include "OrderWidgets.h"
#include "QuoteLookup.h"
#include "TFrameBase.h"
#include "VipAccount.h"

#include <QList>
#include <QString>

#include <functional>
#include <memory>
#include <optional>

class QLabel;
class QLineEdit;
class QTimer;

/// What the buying order panes share: the one-shot start, the account selector, the cash step, the code entry
/// with its six-digit rule, the eligibility check, the quote step with the largest buyable quantity, the
/// order price and quantity rules, the confirmation and the recharge prompt. A pane names its title and how
/// it differs (market checks, reference price) once, and supplies only its order step; the steps fill
/// `message` and the work record and touch only the pane's order widgets.
///
/// Work codes: 0 quote step, 1 the order (the pane's own step), 2 eligibility check, 3 cash step.
class TFrameOrderBase : public TFrameBase
{
    Q_OBJECT

public:
    enum Code : qint32
    {
        QuoteStep = 0,
        OrderStep = 1,
        CheckStep = 2,
        CashStep = 3,
    };

    /// The pane's work record: what the current order is about.
    struct OrderRecord
    {
        /// The code being traded, as accepted from the code box.
        QString stockCode;
        /// The last cash answer, exactly as received.
        QString cashText;
        qint32 quantity = 0;
        /// The largest buyable quantity, whole lots of 100.
        qint32 maximum = 0;
        /// The price the order is placed at, for panes with a price box.
        double price = 0;
        /// The last quote received.
        std::optional<NS_service::STRUCTExV3> quote;
    };

    TFrameOrderBase(QWidget *panel, Observer *host, QLabel *statusControl, Option::AppContext &context);
    ~TFrameOrderBase() override;

    const OrderRecord &work() const { return m_work; }

    /// The one-shot start timer (500 ms), started at creation.
    QTimer *Timer1 = nullptr;

    void DoBackWork() override;
    void OnBackWorkDone() override;

    // Handlers shared by the buying panes.
    /// The start: the trading-time gate (closing the pane when closed), the inputs enabled, the cash fetched.
    void Timer1Timer();
    void ComboBox_accountNameCloseUp();
    /// The order price (pre-order panes) and quantity rules, the gate and the account check, then the order.
    virtual void button_okClick();

    /// The largest whole-lot quantity that `cash` buys at `price` when every yuan costs
    /// (1 + commission + tax): cash / ((1 + commission + tax) × price), truncated, then truncated to hundreds.
    /// nullopt when the figures cannot give a quantity (a price not above 0, anything not finite, a result
    /// beyond 32 bits).
    static std::optional<qint32> maxBuyable(double cash, double price, double commission, double tax);
    /// A decimal number as typed or received: surrounding blanks allowed, "." as the decimal point whatever
    /// the locale, finite. nullopt otherwise.
    static std::optional<double> parseNumber(const QString &text);

protected:
    /// The texts of the quantity rules (the short-sell pane words them differently).
    struct QuantityTexts
    {
        QString notPositive;
        QString overMaximum;
        QString notWholeLots;
    };
    static QuantityTexts buyQuantityTexts();

    /// Which price of the quote the maximum rests on.
    enum class PriceSource
    {
        /// Ask 1; an ask of 0 cannot give a maximum.
        Ask1,
        /// Ask 1 when above 0, else the last price; neither gives "最新价为0".
        Ask1OrLast,
        /// Bid 1 (a sale); "0" when there is no bid.
        Bid1,
    };

    /// How a buying pane differs from the others.
    struct PaneRules
    {
        /// The caption of the recharge prompt.
        QString title;
        QuoteLookup::MarketChecks checks = QuoteLookup::MarketChecks::SuspendedOrLimitUp;
        PriceSource source = PriceSource::Ask1;
        /// Whether `button_ok` is enabled at the start, before any quote step.
        bool okAtStart = true;
        /// Set for a members-only pane: it trades on this account alone and makes it current before every
        /// unit of work. Otherwise the user picks any of his accounts.
        VipAccount *vipAccount = nullptr;
        /// The status text while the eligibility check runs.
        QString checkingText = QStringLiteral("检查是否可交易");
        QuantityTexts quantityTexts = buyQuantityTexts();
        /// What the order does, in its success text.
        QString verb = QStringLiteral("买入");
        /// The text for an empty order price box; when empty, an empty box is just an unreadable price.
        QString noPriceText;
        /// The largest quantity rests on this share of the cash, with the sell side's fee rates when
        /// `sellFees` (a short sale) and the buy side's otherwise.
        double cashShare = 1.0;
        bool sellFees = false;
    };

    /// After setupUi: finds the order widgets, empties the cash label, fills the account box, watches the edit
    /// boxes for leaving and keys, connects the account box and `button_ok`, and starts Timer1.
    void setUpOrderPane(const PaneRules &rules);

    /// The order step (code 1), filling `message`.
    virtual void orderStep(NS_service::ServiceSoap &service) = 0;
    /// The eligibility check (code 2), filling `message`; the buying panes ask Buy_Check.
    virtual void checkStep(NS_service::ServiceSoap &service);
    /// A valid order price was entered (leaving its box, or confirming): the buying panes recompute the
    /// largest quantity at it.
    virtual void priceAccepted(double price);

    /// Leaving one of the watched edit boxes: the code rule, the order price rules, the quantity rules.
    void textBox_labelExit(QLineEdit *sender);
    /// A key in one of them: any key but Enter shows "就绪"; Enter moves from the code box on to the order
    /// price box (if any) and then the quantity box.
    void textBox_labelKeyDown(QLineEdit *sender, int key);
    /// Half-width order price, a number above 0 inside the day's band, stored in the work record. A refusal
    /// is shown and becomes the step's text.
    bool priceRulesPass();

    // Starting units of work.
    /// Status text, work code, DoBackWork.
    void startWork(qint32 code, const QString &statusText = QString());
    /// The account box's close-up: forget the stock, make the chosen account current, fetch its cash with
    /// `cashCode`.
    void changeAccount(qint32 cashCode);
    /// The code box was left: the six-digit rule, then the eligibility check with `checkCode`. The box gets
    /// the trimmed half-width code, which is the code used from then on.
    void acceptCode(qint32 checkCode);
    /// Before an order is sent: when another window has made another account current, the pane follows it
    /// (AccountChangeRule), fetches its cash with `cashCode` and sends nothing (false).
    bool ensureOwnAccount(qint32 cashCode);

    // Work steps (inside DoBackWork): each fills `message`.
    void cashStep(NS_service::ServiceSoap &service);
    void buyCheckStep(NS_service::ServiceSoap &service);
    /// The quote step with the pane's own checks and reference price.
    virtual bool quoteStep(NS_service::ServiceSoap &service);
    /// Quote lookup and market checks, the cash, the reference price and the maximum at it. "资金不足" when
    /// not one lot is affordable at that price; a pane with an order price only needs some cash, since its
    /// order may be placed lower.
    bool quoteStep(NS_service::ServiceSoap &service, QuoteLookup::MarketChecks checks, PriceSource source);
    /// The maximum at another price from the cash already held; nullopt when the cash text is unusable.
    std::optional<qint32> maximumAt(double price) const;
    /// The reference price of the held quote (see PriceSource); 0 when there is none.
    double referencePrice(PriceSource source) const;
    /// The text of the held quote's reference price: ask 1 as received, or the last price, or "0".
    QString referencePriceText(PriceSource source) const;
    /// Sends the order at `price` through `call` and fills `message`: true is success with
    /// "<name> <code>: 以<price>价格<verb><quantity>股，" and `doneText`; false and a SOAP fault "操作失败".
    void sendOrder(const QString &price, const QString &doneText, const std::function<bool(const OrderTicket &)> &call);
    static void fail(TFrameBase::BackWorkMessage &message, const QString &text);

    // Completions.
    /// Empties name, price (and the order price) and maximum, shows "就绪", clears the quote panel.
    void resetStockFields();
    /// Success of the quote step: the quote, name, price and maximum shown, `button_ok` enabled.
    /// Failure: the quote (or nothing), the recharge prompt for "资金不足", fields emptied.
    void completeQuote(PriceSource source);
    /// Success of the eligibility check starts the quote step with `quoteCode`.
    void completeBuyCheck(qint32 quoteCode);
    void completeCash();
    /// The order went through: inputs and stock fields emptied, the text in a message box, cash fetched with
    /// `cashCode`.
    void completeOrderSent(qint32 cashCode);

    // Rules.
    /// Half-width quantity, both numbers readable, above 0, not above the maximum (with the recharge
    /// prompt), whole lots; a valid quantity and its maximum are stored in the work record. Shows the rule's
    /// text, which also becomes the step's text, and answers false when one fails.
    /// Leaving the quantity box runs the rules for their status texts only; the recharge question belongs to
    /// the confirmation, so one click never asks twice.
    bool quantityRulesPass(const QuantityTexts &texts, bool offerRecharge = true);
    /// "资金不足，你需要马上进行充值？" unless in contest mode; Yes opens the payment page.
    void rechargePrompt();
    void promptWhenShortOfCash();

    const OrderWidgets &widgets() const { return m_widgets; }
    OrderRecord m_work;

    static QString shortOfCashText();
    const PaneRules &rules() const { return m_rules; }

private:
    /// Shows a rule's refusal and makes it the step's text; false.
    bool refuseRule(const QString &text);
    bool eventFilter(QObject *watched, QEvent *event) override;
    void unwatch();

    OrderWidgets m_widgets;
    PaneRules m_rules;
    QList<QLineEdit *> m_watched;
};
