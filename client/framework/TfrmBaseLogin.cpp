/*
 * Dialog base that hands its status bar, busy animation and service proxies to a DialogWorkFrame
 * built as its child. The constructor caches the frame's body, movie, animation label and status
 * bar, and each status or work call is forwarded to the frame.
 */
#include "TfrmBaseLogin.h"

#include "DialogWorkFrame.h"

using namespace Qt::StringLiterals;

TfrmBaseLogin::TfrmBaseLogin(QWidget *parent, Option::AppContext &context)
    : QDialog(parent), m_context(context), m_frame(new DialogWorkFrame(this))
{
    m_body = m_frame->body();
    m_movie = m_frame->movie();
    Animate2 = m_frame->animation();
    StatusBar1 = m_frame->statusBar();
}

TfrmBaseLogin::~TfrmBaseLogin() = default;

void TfrmBaseLogin::DoBackWork() {}

void TfrmBaseLogin::OnBackWorkDone() {}

void TfrmBaseLogin::ShowStatus(const QString &text)
{
    m_frame->showStatus(text);
}

void TfrmBaseLogin::BeginWork(const QString &text)
{
    m_frame->beginWork(text);
}

void TfrmBaseLogin::EndWork(const QString &text)
{
    m_frame->endWork(text);
}

void TfrmBaseLogin::ShowReady()
{
    ShowStatus(u"就绪"_s);
}

std::unique_ptr<NS_service::ServiceSoap> TfrmBaseLogin::service() const
{
    // Made by whichever factory setServiceFactory last installed on the frame, for the logged-in
    // operator's login name.
    return m_frame->services().make(m_context.operatorInfo.loginName);
}

void TfrmBaseLogin::setServiceFactory(ServiceFactory factory)
{
    m_frame->services().setFactory(std::move(factory));
}
