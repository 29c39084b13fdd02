#pragma once

#include "AppContext.h"
#include "Observer.h"
#include "ServiceSoap.h"
#include "ServiceSource.h"

#include <QFrame>
#include <QPointer>
#include <QString>

#include <functional>
#include <memory>

class QComboBox;
class QLabel;
class QLineEdit;
class QPushButton;
class QShowEvent;

/// Base of every work pane the main window shows in its workspace. A user action shows a status text, sets
/// `message.code` and calls `worker->DoBackWork()`; the pane's DoBackWork calls the service, fills
/// `message.ok` and `message.text` and always ends with `worker->OnBackWorkDone()`, which updates the
/// controls and ends with ShowStatus(message.text). Everything runs on the window thread.
class TFrameBase : public QFrame
{
    Q_OBJECT

public:
    struct BackWorkMessage
    {
        bool ok = false;
        qint32 code = 0;
        QString text;
    };

    /// Creates the pane in `panel` (owner and parent), reporting into `statusControl` (a label of the main
    /// window) and calling back through `host`.
    TFrameBase(QWidget *panel, Observer *host, QLabel *statusControl, Option::AppContext &context);
    ~TFrameBase() override;

    TFrameBase *worker = this;
    BackWorkMessage message;
    /// The main window keeps a stretching pane at the workspace width minus 2.
    bool stretchToWidth = false;
    /// Makes the pane a stretching one and gives it the panel's width minus 2 now.
    void stretchToPanel();
    QLabel *statusControl = nullptr;
    Observer *host = nullptr;

    virtual void DoBackWork();
    virtual void OnBackWorkDone();

    /// "→明沼模拟炒股操作提示:" followed by `text`, in the status control.
    void ShowStatus(const QString &text);
    void ShowReady();

    /// The trading-time gate for this pane (decided by its object name). Shows the refusal in a message
    /// box and answers false when trading is not allowed or the flags cannot be fetched.
    bool CheckTradingTime();
    /// CheckTradingTime, and when trading is not allowed the pane asks its host to close it.
    bool CheckTradingTimeOrClose();
    /// Whether `price` lies strictly inside the day's price band of the quote's stock.
    bool CheckPriceBand(const NS_service::STRUCTExV3 &quote, double price);

    static bool AllLevelsEmpty(const NS_service::STRUCTExV3 &quote);
    static bool AskLevelsEmpty(const NS_service::STRUCTExV3 &quote);
    static bool BidLevelsEmpty(const NS_service::STRUCTExV3 &quote);
    /// "vip账户" or "VIP账户" exactly.
    static bool IsVipAccount(const QString &accountType);

    static QString statusPrefix();
    /// The gate's decision for a pane name and the server's flags; `refusal` gets the message when false.
    static bool tradingAllowed(const QString &paneName, const NS_service::JiaoYiShiJianControlInfo &flags,
                               QString *refusal = nullptr);
    /// base × lower < price < base × upper in extended precision, the factors chosen by the stock: 0.95/1.05
    /// when its code `label` or its short name `name` begins with "S" or "*S" (NS_service::PriceBand), else
    /// 0.9/1.1. False when base is not above 0.
    static bool priceInBand(const QString &label, long double base, double price, const QString &name = QString());

    /// Fills `box` with the names of the user's accounts, selects the rule's entry (the last VIP account for
    /// members, otherwise the first) and makes it the current account.
    void fillAccountBox(QComboBox *box);
    /// Makes the account at `index` current (the account box's close-up).
    void selectAccount(int index);
    /// True when the current account is the one selected in `box`. Another window may change the current
    /// account; a pane checks this before sending an order and, when false, reselects and reloads instead.
    bool accountMatches(const QComboBox *box) const;

    /// A number as the service reads it (NS_service::TXSDecimal::fromDouble): plain decimal text, never an
    /// exponent, "." whatever the locale, the shortest that reads back to the same double ("10.5", "100000",
    /// "0.00001"); empty for NaN and infinity.
    static QString wireNumber(double value);

    Option::AppContext &context() const { return m_context; }
    /// A fresh proxy for the current server, carrying the logged-in user's header.
    std::unique_ptr<NS_service::ServiceSoap> service() const;

    /// A fresh proxy carrying `userName`'s header (GetServiceSoap unless replaced).
    using ServiceFactory = ServiceSource::Factory;
    /// Replaces GetServiceSoap for every service call of this pane (tests); empty restores it.
    void setServiceFactory(ServiceFactory factory);

protected:
    /// Runs a service step: a transport failure becomes the network-failure text, a SOAP fault `faultText`,
    /// both with `message.ok` false; the step itself fills `message` otherwise. True when the step completed.
    bool guarded(const std::function<void()> &step, const QString &faultText);

    /// On the first show the pane's caption labels name their fields (Accessibility::labelFields), Enter
    /// starts to press a focused button, and the focus goes to firstInput().
    void showEvent(QShowEvent *event) override;
    /// The first enabled control of the pane's tab order; nullptr when there is none.
    virtual QWidget *firstInput() const;
    /// Enter in `lastBox` presses `button` when it is enabled, as a click would.
    void setEnterConfirms(QLineEdit *lastBox, QPushButton *button);
    /// Enter on a watched button or in the confirming box; subclasses' filters end by calling this.
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    Option::AppContext &m_context;
    ServiceSource m_services;
    bool m_fieldsLabelled = false;
    QPointer<QLineEdit> m_confirmBox;
    QPointer<QPushButton> m_confirmButton;
};
