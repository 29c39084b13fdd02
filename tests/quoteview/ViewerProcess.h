#pragma once

#include <QImage>
#include <QList>
#include <QProcess>
#include <QString>
#include <QStringList>

#include <xcb/xcb.h>

#include <functional>

/// Helpers of the viewer tests: the real quoteview copied into a folder of its own (it keeps its folders
/// and reads its configuration beside the executable), run with its page trace on, and looked at through
/// the X server.
namespace viewertest {

/// Copies the viewer into `folder` (created when missing) with a simtrader.conf that names `page`.
bool install(const QString &folder, const QString &page);

/// The viewer as a child process. It is ended when this goes.
class ViewerProcess
{
public:
    explicit ViewerProcess(const QString &folder);
    ~ViewerProcess();
    ViewerProcess(const ViewerProcess &) = delete;
    ViewerProcess &operator=(const ViewerProcess &) = delete;

    bool start();
    qint64 processId() const { return m_process.processId(); }
    QProcess &process() { return m_process; }

    /// Waits for a finished page load; `kind` gets "loaded" or "offline".
    bool waitForPage(QString *kind, int milliseconds = 20000);
    /// Everything the viewer wrote to standard error so far.
    QString errorOutput();

private:
    QString m_folder;
    QProcess m_process;
    QString m_output;
    qsizetype m_seen = 0;
};

xcb_connection_t *x11();
xcb_window_t rootWindow();

/// Polls the event loop until `condition` holds or the time is up.
bool waitFor(const std::function<bool()> &condition, int milliseconds = 15000);

/// Viewable windows below the root (and one level further, under a window manager) of a process.
QList<xcb_window_t> windowsOf(qint64 processId);
/// Whether the window declares itself a dialog (a message box does).
bool isDialog(xcb_window_t window);
/// The window's title as the X server holds it (_NET_WM_NAME, else WM_NAME).
QString titleOf(xcb_window_t window);
/// The window's geometry relative to its parent; empty when it is gone.
QRect geometryOf(xcb_window_t window);
xcb_window_t parentOf(xcb_window_t window);
qint64 processOf(xcb_window_t window);
void resizeWindow(xcb_window_t window, int width, int height);
/// Asks the window to close the way a window manager's close button does.
void requestClose(xcb_window_t window);

/// The window's pixels from the screen.
QImage grab(xcb_window_t window);
/// Share of pixels within a small distance of `color`.
double coverage(const QImage &image, QRgb color);
/// Share of the most frequent colour; close to 1 for a blank picture.
double dominantShare(const QImage &image);

/// Process ids whose parent is `processId` (the viewer's web engine helpers).
QList<qint64> childrenOf(qint64 processId);
/// Whether the process has ended (gone, or a zombie nobody reaped).
bool processEnded(qint64 processId);

} // namespace viewertest
