/*
 * Base of the dialogs: a DialogWorkFrame built in the constructor supplies the body, the movie,
 * the animation, the status bar, the work begin/end display and the dialog's service source. The
 * status and work calls forward to it, and service proxies are made from its source with the login
 * name.
 */
#include "TfrmBase.h"

#include "DialogWorkFrame.h"

#include <QTimer>

using namespace Qt::StringLiterals;

TfrmBase::TfrmBase(QWidget *parent, Option::AppContext &context)
    : QDialog(parent), m_context(context), m_frame(new DialogWorkFrame(this))
{
    m_body = m_frame->body();
    m_movie = m_frame->movie();
    Animate2 = m_frame->animation();
    StatusBar1 = m_frame->statusBar();
}

TfrmBase::~TfrmBase() = default;

void TfrmBase::DoBackWork() {}

void TfrmBase::OnBackWorkDone() {}

void TfrmBase::ShowStatus(const QString &text)
{
    m_frame->showStatus(text);
}

void TfrmBase::BeginWork(const QString &text)
{
    m_frame->beginWork(text);
}

void TfrmBase::EndWork(const QString &text)
{
    m_frame->endWork(text);
}

std::unique_ptr<NS_service::ServiceSoap> TfrmBase::service() const
{
    return m_frame->services().make(m_context.operatorInfo.loginName);
}

void TfrmBase::setServiceFactory(ServiceFactory factory)
{
    m_frame->services().setFactory(std::move(factory));
}

void TfrmBase::showEvent(QShowEvent *event)
{
    QDialog::showEvent(event);
    if (!m_shown) {
        m_shown = true;
        // The zero-delay timer runs firstShown after the show event has finished, and m_shown
        // makes this happen only on the first show.
        QTimer::singleShot(0, this, [this] { firstShown(); });
    }
}
