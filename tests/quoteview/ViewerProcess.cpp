/*
 * Runs a real quoteview process for the tests and inspects it through the X server. install()
 * copies the built viewer into a folder with a simtrader.conf beside it. ViewerProcess starts that
 * copy with QUOTEVIEW_TRACE set and scans its accumulated standard error for page trace lines,
 * using m_seen so that each line is consumed only once. The free helpers go through the Qt
 * application's xcb connection: windowsOf() finds viewable windows by their _NET_WM_PID, and the
 * others read properties, geometry and pixels, or send resize and close requests. childrenOf() and
 * processEnded() read /proc to follow the viewer's helper processes.
 */
#include "ViewerProcess.h"

#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QDir>
#include <QFile>
#include <QGuiApplication>
#include <QHash>
#include <QPixmap>
#include <QRect>
#include <QRegularExpression>
#include <QScreen>
#include <QThread>
#include <QtGui/qguiapplication_platform.h>

#include <cstdlib>
#include <cstring>

using namespace Qt::StringLiterals;

namespace viewertest {

namespace {

// Owns an xcb reply and frees it with free(), the way xcb replies are released. A null reply from
// a failed request is harmless.
template <class R> struct Freed
{
    R *reply = nullptr;
    ~Freed() { std::free(reply); }
};

// With only_if_exists set to 0, the atom is created when missing. There is one server round trip
// per call and nothing is cached; XCB_ATOM_NONE is returned when no reply comes.
xcb_atom_t atom(const char *name)
{
    auto *reply = xcb_intern_atom_reply(x11(), xcb_intern_atom(x11(), 0, std::strlen(name), name), nullptr);
    const xcb_atom_t result = reply ? reply->atom : xcb_atom_t(XCB_ATOM_NONE);
    std::free(reply);
    return result;
}

// The length argument counts 32-bit units, so at most 4096 bytes are read. Any error is freed and
// ignored, and a missing reply gives an empty array.
QByteArray property(xcb_window_t window, xcb_atom_t name, xcb_atom_t type)
{
    xcb_generic_error_t *error = nullptr;
    Freed<xcb_get_property_reply_t> reply{
        xcb_get_property_reply(x11(), xcb_get_property(x11(), 0, window, name, type, 0, 1024), &error)};
    std::free(error);
    if (!reply.reply) {
        return {};
    }
    return QByteArray(static_cast<const char *>(xcb_get_property_value(reply.reply)),
                      xcb_get_property_value_length(reply.reply));
}

// Returns only the direct children of the window; an empty list means the query failed.
QList<xcb_window_t> childrenOfWindow(xcb_window_t window)
{
    xcb_generic_error_t *error = nullptr;
    Freed<xcb_query_tree_reply_t> reply{xcb_query_tree_reply(x11(), xcb_query_tree(x11(), window), &error)};
    std::free(error);
    if (!reply.reply) {
        return {};
    }
    const xcb_window_t *first = xcb_query_tree_children(reply.reply);
    return QList<xcb_window_t>(first, first + xcb_query_tree_children_length(reply.reply));
}

// Viewable means the window and all its ancestors are mapped, so a window under an unmapped frame
// does not count.
bool viewable(xcb_window_t window)
{
    xcb_generic_error_t *error = nullptr;
    Freed<xcb_get_window_attributes_reply_t> reply{
        xcb_get_window_attributes_reply(x11(), xcb_get_window_attributes(x11(), window), &error)};
    std::free(error);
    return reply.reply && reply.reply->map_state == XCB_MAP_STATE_VIEWABLE;
}

} // namespace

// The old copy is removed first because QFile::copy does not overwrite an existing file. WriteOnly
// truncates any earlier config. The function stops with false at the first step that fails.
bool install(const QString &folder, const QString &page)
{
    if (!QDir().mkpath(folder)) {
        return false;
    }
    const QString program = QDir(folder).filePath(u"quoteview"_s);
    QFile::remove(program);
    if (!QFile::copy(QStringLiteral(QUOTEVIEW_PATH), program)) {
        return false;
    }
    QFile config(QDir(folder).filePath(u"simtrader.conf"_s));
    if (!config.open(QIODevice::WriteOnly)) {
        return false;
    }
    config.write("[pages]\nquoteView=" + page.toUtf8() + "\n");
    return true;
}

ViewerProcess::ViewerProcess(const QString &folder) : m_folder(folder) {}

// The viewer gets SIGTERM and 5 s to exit, then SIGKILL and 2 s more.
ViewerProcess::~ViewerProcess()
{
    if (m_process.state() != QProcess::NotRunning) {
        m_process.terminate();
        if (!m_process.waitForFinished(5000)) {
            m_process.kill();
            m_process.waitForFinished(2000);
        }
    }
}

// This runs the copy made by install(), so install() must already have filled m_folder. The trace
// variable is what produces the lines waitForPage() looks for.
bool ViewerProcess::start()
{
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.insert(u"QUOTEVIEW_TRACE"_s, u"1"_s);
    m_process.setProcessEnvironment(environment);
    m_process.setProgram(QDir(m_folder).filePath(u"quoteview"_s));
    m_process.start();
    return m_process.waitForStarted(10000);
}

// readAllStandardError drains the pipe, so the text is kept in m_output and each call returns the
// whole history.
QString ViewerProcess::errorOutput()
{
    m_output += QString::fromLocal8Bit(m_process.readAllStandardError());
    return m_output;
}

// The search starts at m_seen, just past the last consumed match. If the first match ends at
// offset 40, the next wait searches from 40, so two waits report two separate loads. kind may be
// null.
bool ViewerProcess::waitForPage(QString *kind, int milliseconds)
{
    static const QRegularExpression line(u"quoteview: page (loaded|offline) "_s);
    return waitFor(
        [&] {
            const QString output = errorOutput();
            const QRegularExpressionMatch match = line.match(output, m_seen);
            if (!match.hasMatch()) {
                return false;
            }
            m_seen = match.capturedEnd();
            if (kind) {
                *kind = match.captured(1);
            }
            return true;
        },
        milliseconds);
}

xcb_connection_t *x11()
{
    auto *native = qGuiApp->nativeInterface<QNativeInterface::QX11Application>();
    return native ? native->connection() : nullptr;
}

// This is the root window of the first screen only.
xcb_window_t rootWindow()
{
    return xcb_setup_roots_iterator(xcb_get_setup(x11())).data->root;
}

// The condition is checked before any waiting, so it can succeed at once. Otherwise each round
// handles events for up to 50 ms and then sleeps 20 ms.
bool waitFor(const std::function<bool()> &condition, int milliseconds)
{
    QDeadlineTimer deadline(milliseconds);
    while (!condition()) {
        if (deadline.hasExpired()) {
            return false;
        }
        QCoreApplication::processEvents(QEventLoop::AllEvents, 50);
        QThread::msleep(20);
    }
    return true;
}

// Grandchildren are included because a reparenting window manager puts client windows inside frame
// windows. Windows without a PID property report 0.
QList<xcb_window_t> windowsOf(qint64 processId)
{
    QList<xcb_window_t> candidates = childrenOfWindow(rootWindow());
    for (const xcb_window_t top : childrenOfWindow(rootWindow())) {
        candidates += childrenOfWindow(top);
    }
    QList<xcb_window_t> result;
    for (const xcb_window_t window : std::as_const(candidates)) {
        if (processOf(window) == processId && viewable(window)) {
            result.append(window);
        }
    }
    return result;
}

bool isDialog(xcb_window_t window)
{
    const QByteArray types = property(window, atom("_NET_WM_WINDOW_TYPE"), XCB_ATOM_ATOM);
    const xcb_atom_t dialog = atom("_NET_WM_WINDOW_TYPE_DIALOG");
    // The property is an array of 32-bit atoms. It is read 4 bytes at a time with memcpy because
    // the data may be unaligned, and a trailing partial entry is ignored.
    for (qsizetype i = 0; i + 4 <= types.size(); i += 4) {
        xcb_atom_t type;
        std::memcpy(&type, types.constData() + i, 4);
        if (type == dialog) {
            return true;
        }
    }
    return false;
}

QString titleOf(xcb_window_t window)
{
    const QByteArray name = property(window, atom("_NET_WM_NAME"), atom("UTF8_STRING"));
    return QString::fromUtf8(name.isEmpty() ? property(window, XCB_ATOM_WM_NAME, XCB_ATOM_STRING) : name);
}

// Under a window manager the parent is usually the frame, so x and y are offsets within it.
QRect geometryOf(xcb_window_t window)
{
    xcb_generic_error_t *error = nullptr;
    Freed<xcb_get_geometry_reply_t> reply{xcb_get_geometry_reply(x11(), xcb_get_geometry(x11(), window), &error)};
    std::free(error);
    return reply.reply ? QRect(reply.reply->x, reply.reply->y, reply.reply->width, reply.reply->height) : QRect();
}

xcb_window_t parentOf(xcb_window_t window)
{
    xcb_generic_error_t *error = nullptr;
    Freed<xcb_query_tree_reply_t> reply{xcb_query_tree_reply(x11(), xcb_query_tree(x11(), window), &error)};
    std::free(error);
    return reply.reply ? reply.reply->parent : xcb_window_t(XCB_WINDOW_NONE);
}

// Returns 0 when the property is missing or is not exactly one 32-bit value.
qint64 processOf(xcb_window_t window)
{
    const QByteArray value = property(window, atom("_NET_WM_PID"), XCB_ATOM_CARDINAL);
    if (value.size() != 4) {
        return 0;
    }
    quint32 pid;
    std::memcpy(&pid, value.constData(), 4);
    return pid;
}

void resizeWindow(xcb_window_t window, int width, int height)
{
    const uint32_t values[] = {uint32_t(width), uint32_t(height)};
    // The values must follow the order of the mask bits: width first, then height. The flush sends
    // the request right away.
    xcb_configure_window(x11(), window, XCB_CONFIG_WINDOW_WIDTH | XCB_CONFIG_WINDOW_HEIGHT, values);
    xcb_flush(x11());
}

// This is the ICCCM WM_DELETE_WINDOW client message, sent to the window itself with no event mask,
// so it goes to the client that created the window.
void requestClose(xcb_window_t window)
{
    xcb_client_message_event_t event{};
    event.response_type = XCB_CLIENT_MESSAGE;
    event.format = 32;
    event.window = window;
    event.type = atom("WM_PROTOCOLS");
    event.data.data32[0] = atom("WM_DELETE_WINDOW");
    event.data.data32[1] = XCB_CURRENT_TIME;
    xcb_send_event(x11(), 0, window, XCB_EVENT_MASK_NO_EVENT, reinterpret_cast<const char *>(&event));
    xcb_flush(x11());
}

QImage grab(xcb_window_t window)
{
    // Converting to RGB32 lets coverage() and dominantShare() read scanlines directly as QRgb.
    return QGuiApplication::primaryScreen()->grabWindow(window).toImage().convertToFormat(QImage::Format_RGB32);
}

// A pixel counts when each channel is within 8 of the target. For white (255,255,255),
// (250,250,250) counts and (240,255,255) does not. A null image gives 0.
double coverage(const QImage &image, QRgb color)
{
    if (image.isNull()) {
        return 0;
    }
    qint64 near = 0;
    for (int y = 0; y < image.height(); ++y) {
        const auto *line = reinterpret_cast<const QRgb *>(image.constScanLine(y));
        for (int x = 0; x < image.width(); ++x) {
            if (std::abs(qRed(line[x]) - qRed(color)) <= 8 && std::abs(qGreen(line[x]) - qGreen(color)) <= 8 &&
                std::abs(qBlue(line[x]) - qBlue(color)) <= 8) {
                ++near;
            }
        }
    }
    return double(near) / (double(image.width()) * image.height());
}

// Exact colours are counted. If 95 of 100 pixels share one colour the result is 0.95. A null image
// gives 1 and is treated as blank.
double dominantShare(const QImage &image)
{
    if (image.isNull()) {
        return 1;
    }
    QHash<QRgb, qint64> counts;
    qint64 most = 0;
    for (int y = 0; y < image.height(); ++y) {
        const auto *line = reinterpret_cast<const QRgb *>(image.constScanLine(y));
        for (int x = 0; x < image.width(); ++x) {
            most = qMax(most, ++counts[line[x]]);
        }
    }
    return double(most) / (double(image.width()) * image.height());
}

// Non-numeric /proc entries are skipped, as are processes that vanish between the listing and the
// open. After the last ')', field 0 is the state and field 1 is the parent id.
QList<qint64> childrenOf(qint64 processId)
{
    QList<qint64> result;
    const QStringList entries = QDir(u"/proc"_s).entryList(QDir::Dirs | QDir::NoDotAndDotDot);
    for (const QString &entry : entries) {
        bool number = false;
        const qint64 pid = entry.toLongLong(&number);
        if (!number) {
            continue;
        }
        QFile stat(u"/proc/"_s + entry + u"/stat"_s);
        if (!stat.open(QIODevice::ReadOnly)) {
            continue;
        }
        // "pid (name) state ppid ...": the name may hold spaces, so fields are counted after the last ')'.
        const QByteArray text = stat.readAll();
        const QList<QByteArray> fields = text.mid(text.lastIndexOf(')') + 2).split(' ');
        if (fields.size() > 1 && fields.at(1).toLongLong() == processId) {
            result.append(pid);
        }
    }
    return result;
}

// A missing stat file means the process is gone. A 'Z' two characters after the last ')' is the
// state of a zombie.
bool processEnded(qint64 processId)
{
    QFile stat(u"/proc/"_s + QString::number(processId) + u"/stat"_s);
    if (!stat.open(QIODevice::ReadOnly)) {
        return true;
    }
    const QByteArray text = stat.readAll();
    const qsizetype close = text.lastIndexOf(')');
    return close >= 0 && text.size() > close + 2 && text.at(close + 2) == 'Z';
}

} // namespace viewertest
