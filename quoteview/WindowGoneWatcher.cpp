/*
 * Reports through gone() that the X11 window behind a watched widget no longer exists. Two routes
 * end in report(): the native event filter catches a DestroyNotify for the widget's current window
 * id, and a one-second timer runs check(), which asks the X server for the window's attributes.
 * report() emits once per watch() and stops the timer. Where the platform is not xcb, watch() does
 * nothing.
 */
#include "WindowGoneWatcher.h"

#include <QCoreApplication>
#include <QGuiApplication>
#include <QtGui/qguiapplication_platform.h>

#include <xcb/xcb.h>

#include <cstdlib>

using namespace Qt::StringLiterals;

namespace {

xcb_connection_t *connection()
{
    if (QGuiApplication::platformName() != u"xcb"_s) {
        return nullptr;
    }
    auto *x11 = qGuiApp->nativeInterface<QNativeInterface::QX11Application>();
    return x11 ? x11->connection() : nullptr;
}

} // namespace

WindowGoneWatcher::WindowGoneWatcher(QObject *parent) : QObject(parent)
{
    m_poll.setInterval(1000);
    connect(&m_poll, &QTimer::timeout, this, &WindowGoneWatcher::check);
}

WindowGoneWatcher::~WindowGoneWatcher()
{
    if (QCoreApplication::instance()) {
        QCoreApplication::instance()->removeNativeEventFilter(this);
    }
}

void WindowGoneWatcher::watch(QWidget *window)
{
    if (!connection() || !window) {
        return;
    }
    // Creates the native window if it does not exist yet, so internalWinId() has an id to compare
    // and query.
    window->winId();
    m_window = window;
    m_reported = false;
    QCoreApplication::instance()->installNativeEventFilter(this);
    m_poll.start();
}

bool WindowGoneWatcher::nativeEventFilter(const QByteArray &eventType, void *message, qintptr *)
{
    if (currentWindow() == 0 || eventType != "xcb_generic_event_t") {
        return false;
    }
    const auto *event = static_cast<const xcb_generic_event_t *>(message);
    // The high bit of response_type marks an event sent by another client; masking it keeps such
    // DestroyNotify events too.
    if ((event->response_type & 0x7f) == XCB_DESTROY_NOTIFY) {
        const auto *destroyed = static_cast<const xcb_destroy_notify_event_t *>(message);
        // A window that Qt replaced itself is no longer the widget's window and does not count.
        if (destroyed->window == currentWindow()) {
            // Reported from the event loop, not from inside the platform's event dispatch.
            QMetaObject::invokeMethod(this, &WindowGoneWatcher::report, Qt::QueuedConnection);
        }
    }
    return false;
}

void WindowGoneWatcher::check()
{
    xcb_connection_t *c = connection();
    const quintptr window = currentWindow();
    if (!c || window == 0) {
        return;
    }
    // A failed request gives a null reply and an error, both allocated by xcb; both pointers are
    // freed whatever the outcome.
    xcb_generic_error_t *error = nullptr;
    auto *reply =
        xcb_get_window_attributes_reply(c, xcb_get_window_attributes(c, static_cast<xcb_window_t>(window)), &error);
    const bool exists = reply != nullptr;
    std::free(reply);
    std::free(error);
    if (!exists) {
        report();
    }
}

quintptr WindowGoneWatcher::currentWindow() const
{
    return m_window ? static_cast<quintptr>(m_window->internalWinId()) : 0;
}

void WindowGoneWatcher::report()
{
    // Both routes can fire for the same window; the flag keeps it to one gone() until watch()
    // clears it.
    if (m_reported) {
        return;
    }
    m_reported = true;
    m_poll.stop();
    emit gone();
}
