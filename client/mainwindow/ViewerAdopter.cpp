#include "ViewerAdopter.h"

#include <QCoreApplication>
#include <QGuiApplication>
#include <QWindow>
#include <QtGui/qguiapplication_platform.h>

#include <xcb/xcb.h>

#include <cstdlib>
#include <cstring>
#include <memory>
#include <vector>

using namespace Qt::StringLiterals;

namespace {

struct FreeDeleter
{
    void operator()(void *pointer) const { std::free(pointer); }
};
template <class T> using Reply = std::unique_ptr<T, FreeDeleter>;

xcb_connection_t *connection()
{
    if (QGuiApplication::platformName() != u"xcb"_s) {
        return nullptr;
    }
    auto *x11 = qGuiApp->nativeInterface<QNativeInterface::QX11Application>();
    return x11 ? x11->connection() : nullptr;
}

// Replies are fetched with an error pointer, so a window that has gone away yields an empty reply
// instead of an error message in the application's event stream.
template <class R, class C, class F> Reply<R> fetch(xcb_connection_t *c, C cookie, F replyFunction)
{
    xcb_generic_error_t *error = nullptr;
    Reply<R> reply(replyFunction(c, cookie, &error));
    std::free(error);
    return reply;
}

xcb_atom_t atom(xcb_connection_t *c, const char *name)
{
    const auto reply = fetch<xcb_intern_atom_reply_t>(
        c, xcb_intern_atom(c, 1, static_cast<uint16_t>(std::strlen(name)), name), xcb_intern_atom_reply);
    return reply ? reply->atom : static_cast<xcb_atom_t>(XCB_ATOM_NONE);
}

std::vector<xcb_window_t> roots(xcb_connection_t *c)
{
    std::vector<xcb_window_t> result;
    for (auto it = xcb_setup_roots_iterator(xcb_get_setup(c)); it.rem > 0; xcb_screen_next(&it)) {
        result.push_back(it.data->root);
    }
    return result;
}

std::vector<xcb_window_t> children(xcb_connection_t *c, xcb_window_t window)
{
    const auto reply = fetch<xcb_query_tree_reply_t>(c, xcb_query_tree(c, window), xcb_query_tree_reply);
    if (!reply) {
        return {};
    }
    const xcb_window_t *first = xcb_query_tree_children(reply.get());
    return {first, first + xcb_query_tree_children_length(reply.get())};
}

// Children of several windows at once: the requests go out together, the replies are read afterwards.
std::vector<xcb_window_t> childrenOf(xcb_connection_t *c, const std::vector<xcb_window_t> &windows)
{
    std::vector<xcb_query_tree_cookie_t> cookies;
    cookies.reserve(windows.size());
    for (xcb_window_t window : windows) {
        cookies.push_back(xcb_query_tree(c, window));
    }
    std::vector<xcb_window_t> result;
    for (const auto &cookie : cookies) {
        const auto reply = fetch<xcb_query_tree_reply_t>(c, cookie, xcb_query_tree_reply);
        if (reply) {
            const xcb_window_t *first = xcb_query_tree_children(reply.get());
            result.insert(result.end(), first, first + xcb_query_tree_children_length(reply.get()));
        }
    }
    return result;
}

std::vector<xcb_window_t> clientList(xcb_connection_t *c, xcb_window_t root, xcb_atom_t listAtom)
{
    if (listAtom == XCB_ATOM_NONE) {
        return {};
    }
    const auto reply = fetch<xcb_get_property_reply_t>(
        c, xcb_get_property(c, 0, root, listAtom, XCB_ATOM_WINDOW, 0, 4096), xcb_get_property_reply);
    if (!reply || reply->format != 32 || reply->type != XCB_ATOM_WINDOW) {
        return {};
    }
    const auto *first = static_cast<const xcb_window_t *>(xcb_get_property_value(reply.get()));
    return {first, first + xcb_get_property_value_length(reply.get()) / 4};
}

// The first window of `windows` that the process owns (by its _NET_WM_PID) and that is viewable.
xcb_window_t firstOwnedViewable(xcb_connection_t *c, const std::vector<xcb_window_t> &windows, xcb_atom_t pidAtom,
                                quint32 processId)
{
    std::vector<xcb_get_property_cookie_t> cookies;
    cookies.reserve(windows.size());
    for (xcb_window_t window : windows) {
        cookies.push_back(xcb_get_property(c, 0, window, pidAtom, XCB_ATOM_CARDINAL, 0, 1));
    }
    std::vector<xcb_window_t> owned;
    for (std::size_t i = 0; i < windows.size(); ++i) {
        const auto reply = fetch<xcb_get_property_reply_t>(c, cookies[i], xcb_get_property_reply);
        if (reply && reply->format == 32 && xcb_get_property_value_length(reply.get()) == 4 &&
            *static_cast<const quint32 *>(xcb_get_property_value(reply.get())) == processId) {
            owned.push_back(windows[i]);
        }
    }
    for (xcb_window_t window : owned) {
        const auto attributes = fetch<xcb_get_window_attributes_reply_t>(c, xcb_get_window_attributes(c, window),
                                                                         xcb_get_window_attributes_reply);
        if (attributes && attributes->map_state == XCB_MAP_STATE_VIEWABLE) {
            return window;
        }
    }
    return XCB_WINDOW_NONE;
}

// Whether window is ancestor or lies below it.
bool isWithin(xcb_connection_t *c, xcb_window_t window, xcb_window_t ancestor)
{
    // The focus may also be None or PointerRoot (0 and 1), which are no windows.
    for (int depth = 0; depth < 64 && window > 1; ++depth) {
        if (window == ancestor) {
            return true;
        }
        const auto tree = fetch<xcb_query_tree_reply_t>(c, xcb_query_tree(c, window), xcb_query_tree_reply);
        if (!tree || tree->parent == tree->root) {
            return false;
        }
        window = tree->parent;
    }
    return false;
}

// Presses of these buttons give the viewer the keyboard; the wheel scrolls the page without taking it.
constexpr xcb_button_index_t FocusButtons[] = {XCB_BUTTON_INDEX_1, XCB_BUTTON_INDEX_2, XCB_BUTTON_INDEX_3};

} // namespace

ViewerAdopter::ViewerAdopter(QWidget *panel) : m_panel(panel)
{
    if (available()) {
        QCoreApplication::instance()->installNativeEventFilter(this);
        m_filterInstalled = true;
    }
}

// The container belongs to the panel and goes with it, and the grabs with its window.
ViewerAdopter::~ViewerAdopter()
{
    if (m_filterInstalled && QCoreApplication::instance()) {
        QCoreApplication::instance()->removeNativeEventFilter(this);
    }
}

bool ViewerAdopter::available()
{
    return connection() != nullptr;
}

void ViewerAdopter::setProcessId(qint64 processId)
{
    release();
    m_processId = processId;
}

void ViewerAdopter::tick()
{
    if (!m_panel || !available()) {
        return;
    }
    if (m_window != 0 && windowAlive()) {
        keepSized();
        // The focus events keep the route; this catches a change that came while no event was read.
        updateKeyboardRoute();
        return;
    }
    release();
    if (const quint32 window = findViewerWindow()) {
        adopt(window);
    }
}

bool ViewerAdopter::windowAlive() const
{
    xcb_connection_t *c = connection();
    if (!c || !m_container) {
        return false;
    }
    const auto attributes = fetch<xcb_get_window_attributes_reply_t>(c, xcb_get_window_attributes(c, m_window),
                                                                     xcb_get_window_attributes_reply);
    return attributes != nullptr;
}

void ViewerAdopter::keepSized()
{
    xcb_connection_t *c = connection();
    const QSize size = m_panel->size();
    if (m_container->geometry() != QRect(QPoint(0, 0), size)) {
        m_container->setGeometry(QRect(QPoint(0, 0), size));
    }
    if (m_container->isHidden()) {
        m_container->show();
    }

    // The window manager or the viewer may have taken the window back out of the container.
    const xcb_window_t holder = static_cast<xcb_window_t>(m_container->winId());
    const auto tree = fetch<xcb_query_tree_reply_t>(c, xcb_query_tree(c, m_window), xcb_query_tree_reply);
    if (tree && tree->parent != holder) {
        xcb_reparent_window(c, m_window, holder, 0, 0);
        xcb_map_window(c, m_window);
    }

    const qreal ratio = m_panel->devicePixelRatioF();
    const auto width = static_cast<uint32_t>(qMax(1, qRound(size.width() * ratio)));
    const auto height = static_cast<uint32_t>(qMax(1, qRound(size.height() * ratio)));
    const auto geometry = fetch<xcb_get_geometry_reply_t>(c, xcb_get_geometry(c, m_window), xcb_get_geometry_reply);
    if (geometry && (geometry->x != 0 || geometry->y != 0 || geometry->width != width || geometry->height != height)) {
        const uint32_t values[] = {0, 0, width, height};
        xcb_configure_window(
            c, m_window, XCB_CONFIG_WINDOW_X | XCB_CONFIG_WINDOW_Y | XCB_CONFIG_WINDOW_WIDTH | XCB_CONFIG_WINDOW_HEIGHT,
            values);
    }
    const auto attributes = fetch<xcb_get_window_attributes_reply_t>(c, xcb_get_window_attributes(c, m_window),
                                                                     xcb_get_window_attributes_reply);
    if (attributes && attributes->map_state == XCB_MAP_STATE_UNMAPPED) {
        xcb_map_window(c, m_window);
    }
    xcb_flush(c);
}

void ViewerAdopter::release()
{
    releaseTopWindow();
    m_window = 0;
    m_viewerHasKeyboard = false;
    m_routed = false;
    if (m_container) {
        // Hidden first so that no layout or paint touches a window that may already be gone.
        m_container->hide();
        delete m_container.data();
    }
    m_container = nullptr;
}

void ViewerAdopter::adopt(quint32 window)
{
    QWindow *foreign = QWindow::fromWinId(static_cast<WId>(window));
    if (!foreign) {
        return;
    }
    QWidget *container = QWidget::createWindowContainer(foreign, m_panel, Qt::FramelessWindowHint);
    container->setObjectName(u"viewerContainer"_s);
    container->setFocusPolicy(Qt::NoFocus);
    container->setGeometry(QRect(QPoint(0, 0), m_panel->size()));
    container->show();
    m_container = container;
    m_window = window;
    keepSized();
    updateKeyboardRoute();
}

void ViewerAdopter::updateKeyboardRoute()
{
    xcb_connection_t *c = connection();
    if (!c || m_window == 0 || !m_container || !m_panel) {
        return;
    }
    const auto focus = fetch<xcb_get_input_focus_reply_t>(c, xcb_get_input_focus(c), xcb_get_input_focus_reply);
    const bool viewerHasKeyboard = focus && isWithin(c, focus->focus, m_window);
    if (m_routed && viewerHasKeyboard == m_viewerHasKeyboard) {
        return;
    }
    m_viewerHasKeyboard = viewerHasKeyboard;
    m_routed = true;
    const auto holder = static_cast<xcb_window_t>(m_container->winId());
    if (!viewerHasKeyboard) {
        releaseTopWindow();
        // Keys over the panel go to the client as they are; a press freezes the pointer until the filter
        // has moved the focus and replayed the press to the viewer.
        std::free(xcb_request_check(c, xcb_grab_key_checked(c, 0, holder, XCB_MOD_MASK_ANY, XCB_GRAB_ANY,
                                                            XCB_GRAB_MODE_ASYNC, XCB_GRAB_MODE_ASYNC)));
        grabFocusButtons(c, holder);
    } else {
        xcb_ungrab_key(c, XCB_GRAB_ANY, holder, XCB_MOD_MASK_ANY);
        for (const xcb_button_index_t button : FocusButtons) {
            xcb_ungrab_button(c, button, holder, XCB_MOD_MASK_ANY);
        }
        // A press anywhere else in the client's window takes the keyboard back.
        m_topWindow = static_cast<quint32>(m_panel->window()->winId());
        grabFocusButtons(c, m_topWindow);
    }
    xcb_flush(c);
}

void ViewerAdopter::grabFocusButtons(xcb_connection_t *c, quint32 window)
{
    for (const xcb_button_index_t button : FocusButtons) {
        std::free(xcb_request_check(c, xcb_grab_button_checked(c, 0, window, XCB_EVENT_MASK_BUTTON_PRESS,
                                                               XCB_GRAB_MODE_SYNC, XCB_GRAB_MODE_ASYNC, XCB_NONE,
                                                               XCB_NONE, button, XCB_MOD_MASK_ANY)));
    }
}

void ViewerAdopter::releaseTopWindow()
{
    xcb_connection_t *c = connection();
    if (c && m_topWindow != 0) {
        for (const xcb_button_index_t button : FocusButtons) {
            xcb_ungrab_button(c, button, m_topWindow, XCB_MOD_MASK_ANY);
        }
        xcb_flush(c);
    }
    m_topWindow = 0;
}

bool ViewerAdopter::nativeEventFilter(const QByteArray &eventType, void *message, qintptr *result)
{
    Q_UNUSED(result)
    if (m_window == 0 || !m_container || !m_panel || eventType != "xcb_generic_event_t") {
        return false;
    }
    const auto *event = static_cast<const xcb_generic_event_t *>(message);
    switch (event->response_type & 0x7f) {
    case XCB_FOCUS_IN:
    case XCB_FOCUS_OUT: {
        // A grab holds the keyboard only while a key is down; the focus stays where it was.
        const auto mode = reinterpret_cast<const xcb_focus_in_event_t *>(event)->mode;
        if (mode != XCB_NOTIFY_MODE_GRAB && mode != XCB_NOTIFY_MODE_UNGRAB) {
            updateKeyboardRoute();
        }
        return false;
    }
    case XCB_BUTTON_PRESS: {
        const auto *press = reinterpret_cast<const xcb_button_press_event_t *>(event);
        xcb_connection_t *c = connection();
        const bool onPanel = press->event == static_cast<xcb_window_t>(m_container->winId());
        const bool onWindow = m_topWindow != 0 && press->event == m_topWindow;
        // The replayed press comes by once more where no grab is left to take it: it is the client's own.
        if (!c || (!onPanel && !onWindow) || (press->event == m_replayedWindow && press->time == m_replayedTime)) {
            return false;
        }
        m_replayedWindow = press->event;
        m_replayedTime = press->time;
        if (onPanel) {
            // A click into the quotes page: the viewer gets the focus, then the click itself.
            xcb_set_input_focus(c, XCB_INPUT_FOCUS_PARENT, m_window, press->time);
        } else {
            const qreal ratio = m_container->devicePixelRatioF();
            const QRect panel(m_container->mapToGlobal(QPoint(0, 0)) * ratio, m_container->size() * ratio);
            if (!panel.contains(press->root_x, press->root_y)) {
                xcb_set_input_focus(c, XCB_INPUT_FOCUS_PARENT, m_topWindow, press->time);
            }
        }
        xcb_allow_events(c, XCB_ALLOW_REPLAY_POINTER, press->time);
        xcb_flush(c);
        return true;
    }
    default:
        return false;
    }
}

quint32 ViewerAdopter::findViewerWindow() const
{
    xcb_connection_t *c = connection();
    if (!c || m_processId <= 0) {
        return 0;
    }
    const auto processId = static_cast<quint32>(m_processId);
    const xcb_atom_t pidAtom = atom(c, "_NET_WM_PID");
    if (pidAtom == XCB_ATOM_NONE) {
        return 0;
    }
    const xcb_atom_t listAtom = atom(c, "_NET_CLIENT_LIST");
    for (xcb_window_t root : roots(c)) {
        // Under a window manager the root's children are its frames and the clients sit one level below;
        // the manager's client list names them directly.
        if (xcb_window_t found = firstOwnedViewable(c, clientList(c, root, listAtom), pidAtom, processId)) {
            return found;
        }
        const std::vector<xcb_window_t> topLevel = children(c, root);
        if (xcb_window_t found = firstOwnedViewable(c, topLevel, pidAtom, processId)) {
            return found;
        }
        if (xcb_window_t found = firstOwnedViewable(c, childrenOf(c, topLevel), pidAtom, processId)) {
            return found;
        }
    }
    return 0;
}

QRect ViewerAdopter::adoptedGeometry() const
{
    xcb_connection_t *c = connection();
    if (!c || m_window == 0) {
        return {};
    }
    const auto geometry = fetch<xcb_get_geometry_reply_t>(c, xcb_get_geometry(c, m_window), xcb_get_geometry_reply);
    if (!geometry) {
        return {};
    }
    const qreal ratio = m_panel ? m_panel->devicePixelRatioF() : 1.0;
    return QRect(qRound(geometry->x / ratio), qRound(geometry->y / ratio), qRound(geometry->width / ratio),
                 qRound(geometry->height / ratio));
}
