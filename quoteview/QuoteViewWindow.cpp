#include "QuoteViewWindow.h"

#include "ViewerFolders.h"

#include <QDeadlineTimer>
#include <QDir>
#include <QFileInfo>
#include <QGuiApplication>
#include <QMenu>
#include <QMessageBox>
#include <QVBoxLayout>
#include <QWebEngineLoadingInfo>
#include <QWebEnginePage>
#include <QWebEngineProfile>
#include <QWebEngineView>
#include <QtGui/qguiapplication_platform.h>

#include <xcb/xcb.h>

#include <cstdio>
#include <cstdlib>

using namespace Qt::StringLiterals;

namespace {

// Chromium's code for a load that another navigation replaced; not a failure of the page.
constexpr int abortedLoad = -3;

void trace(const char *what, const QUrl &url)
{
    static const bool enabled = !qEnvironmentVariableIsEmpty("QUOTEVIEW_TRACE");
    if (!enabled) {
        return;
    }
    std::fprintf(stderr, "quoteview: page %s %lld %s\n", what,
                 static_cast<long long>(QDeadlineTimer::current().deadline()),
                 url.toDisplayString().toLocal8Bit().constData());
    std::fflush(stderr);
}

// The first size: 411 x 202 dialog units of a 9-point font, as the window was first laid out.
QSize initialSize(const QWidget &widget)
{
    QFont font = widget.font();
    font.setPointSize(9);
    const QFontMetrics metrics(font);
    return {411 * metrics.averageCharWidth() / 4, 202 * metrics.height() / 8};
}

// The window system shows the program's name for a window without a title; this window's title stays empty.
void clearNativeTitle(WId window)
{
    if (QGuiApplication::platformName() != u"xcb"_s) {
        return;
    }
    auto *x11 = qGuiApp->nativeInterface<QNativeInterface::QX11Application>();
    if (!x11 || !x11->connection()) {
        return;
    }
    xcb_connection_t *c = x11->connection();
    const char name[] = "_NET_WM_NAME";
    auto *reply = xcb_intern_atom_reply(c, xcb_intern_atom(c, 0, sizeof name - 1, name), nullptr);
    if (reply) {
        xcb_delete_property(c, static_cast<xcb_window_t>(window), reply->atom);
        std::free(reply);
    }
    xcb_change_property(c, XCB_PROP_MODE_REPLACE, static_cast<xcb_window_t>(window), XCB_ATOM_WM_NAME, XCB_ATOM_STRING,
                        8, 0, nullptr);
    xcb_flush(c);
}

} // namespace

QuoteViewWindow::QuoteViewWindow(const QUrl &page, const ViewerFolders &folders, QWidget *parent)
    : QWidget(parent, Qt::Window | Qt::FramelessWindowHint), m_pageUrl(page)
{
    setWindowTitle(QString());
    setWindowIcon(QIcon(u":/quoteview/quoteview.svg"_s));

    if (QFileInfo(folders.offlinePagePath()).isFile()) {
        m_offlineUrl = QUrl::fromLocalFile(folders.offlinePagePath());
    }

    if (folders.storageReady()) {
        m_profile = std::make_unique<QWebEngineProfile>(u"quoteview"_s);
        m_profile->setPersistentStoragePath(QDir(folders.storagePath()).absolutePath());
        // The HTTP cache lives on disk in the viewer's own data folder (never the user's home folder), so the
        // page's scripts come from disk at the next start and the chart draws without waiting for the network.
        m_profile->setCachePath(QDir(folders.storagePath()).absoluteFilePath(u"cache"_s));
        m_profile->setHttpCacheType(QWebEngineProfile::DiskHttpCache);
    } else {
        m_profile = std::make_unique<QWebEngineProfile>();
    }
    m_page = std::make_unique<QWebEnginePage>(m_profile.get());

    m_view = new QWebEngineView(this);
    m_view->setObjectName(u"view"_s);
    m_view->setPage(m_page.get());
    m_view->setContextMenuPolicy(Qt::CustomContextMenu);
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    // Whatever size the host gives, down to 1 x 1, is taken as it is; a minimum would fight the host.
    layout->setSizeConstraint(QLayout::SetNoConstraint);
    layout->addWidget(m_view);

    connect(m_page.get(), &QWebEnginePage::loadingChanged, this, &QuoteViewWindow::loadingChanged);
    connect(m_view, &QWidget::customContextMenuRequested, this, &QuoteViewWindow::showContextMenu);

    move(0, 0);
    resize(initialSize(*this));
}

QuoteViewWindow::~QuoteViewWindow()
{
    delete m_view;
    m_page.reset();
    m_profile.reset();
}

void QuoteViewWindow::showEvent(QShowEvent *event)
{
    QWidget::showEvent(event);
    clearNativeTitle(winId());
}

void QuoteViewWindow::start()
{
    m_offline = false;
    if (m_pageUrl.isValid() && !m_pageUrl.isEmpty()) {
        m_page->load(m_pageUrl);
    } else {
        showOffline();
    }
}

void QuoteViewWindow::loadingChanged(const QWebEngineLoadingInfo &info)
{
    switch (info.status()) {
    case QWebEngineLoadingInfo::LoadSucceededStatus:
        trace(m_offline ? "offline" : "loaded", info.url());
        emit pageShown(m_offline);
        break;
    case QWebEngineLoadingInfo::LoadFailedStatus:
        if (info.errorCode() == abortedLoad && info.errorDomain() != QWebEngineLoadingInfo::HttpStatusCodeDomain) {
            break;
        }
        if (m_offline) {
            // The offline page itself could not be shown: the view keeps whatever it has.
            trace("offline", info.url());
            emit pageShown(true);
        } else {
            showOffline();
        }
        break;
    default:
        break;
    }
}

void QuoteViewWindow::showOffline()
{
    m_offline = true;
    if (m_offlineUrl.isValid() && !m_offlineUrl.isEmpty()) {
        m_page->load(m_offlineUrl);
    } else {
        m_page->setHtml(QString::fromUtf8(ViewerFolders::offlinePageBytes()), QUrl(u"about:blank"_s));
    }
}

void QuoteViewWindow::showContextMenu(const QPoint &position)
{
    // Popped up, not run in a loop of its own; it deletes itself when it closes.
    auto *menu = new QMenu(this);
    menu->setAttribute(Qt::WA_DeleteOnClose);
    QAction *aboutAction = menu->addAction(u"关于 quoteview(&A)..."_s);
    connect(aboutAction, &QAction::triggered, this, &QuoteViewWindow::about);
    menu->popup(m_view->mapToGlobal(position));
}

void QuoteViewWindow::about()
{
    auto *box = new QMessageBox(QMessageBox::Information, u"关于 quoteview"_s, u"quoteview 行情显示程序"_s,
                                QMessageBox::Ok, this);
    box->setAttribute(Qt::WA_DeleteOnClose);
    box->show();
}
