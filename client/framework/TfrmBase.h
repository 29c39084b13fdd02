#pragma once

#include "AppContext.h"
#include "ServiceSoap.h"
#include "ServiceSource.h"

#include <QDialog>
#include <QString>

#include <memory>

class DialogWorkFrame;
class QLabel;
class QMovie;
class QStatusBar;

/// Base of the account and group dialogs: the unit of work of the work panes, with the dialog's own status
/// bar (`StatusBar1`) and a busy animation (`Animate2`, top right) shown while work runs.
class TfrmBase : public QDialog
{
    Q_OBJECT

public:
    struct BackWorkMessage
    {
        bool ok = false;
        qint32 code = 0;
        QString text;
    };

    TfrmBase(QWidget *parent, Option::AppContext &context);
    ~TfrmBase() override;

    TfrmBase *worker = this;
    BackWorkMessage message;

    virtual void DoBackWork();
    virtual void OnBackWorkDone();

    /// The status bar's text, without a prefix.
    void ShowStatus(const QString &text);
    /// Shows and plays the busy animation, then ShowStatus(text).
    void BeginWork(const QString &text);
    /// Stops and hides the busy animation, then ShowStatus(text).
    void EndWork(const QString &text);

    Option::AppContext &context() const { return m_context; }
    /// A fresh proxy for the current server, carrying the logged-in user's header.
    std::unique_ptr<NS_service::ServiceSoap> service() const;

    /// A fresh proxy carrying `userName`'s header (GetServiceSoap unless replaced).
    using ServiceFactory = ServiceSource::Factory;
    /// Replaces GetServiceSoap for every service call of this dialog (tests); empty restores it.
    void setServiceFactory(ServiceFactory factory);

protected:
    /// Where the derived dialog puts its controls (the target of its form's setupUi, a QWidget form, or
    /// of its own layout); the status bar sits below it and the animation floats over its top-right
    /// corner. setupUi sets the body's title, not the dialog's: the dialog sets its own window title.
    /// A dialog that sets no size opens at its form's size plus the status bar. On the first show the
    /// caption labels name their fields (Accessibility::labelFields).
    QWidget *body() const { return m_body; }

    /// Runs once, just after the dialog is first on screen, so the busy animation shows while it loads.
    virtual void firstShown() {}
    void showEvent(QShowEvent *event) override;

    QLabel *Animate2 = nullptr;
    QStatusBar *StatusBar1 = nullptr;

private:
    Option::AppContext &m_context;
    QWidget *m_body = nullptr;
    QMovie *m_movie = nullptr;
    DialogWorkFrame *m_frame = nullptr;
    bool m_shown = false;
};
