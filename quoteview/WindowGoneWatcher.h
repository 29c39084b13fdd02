#pragma once

#include <QAbstractNativeEventFilter>
#include <QObject>
#include <QPointer>
#include <QTimer>
#include <QWidget>

/// Tells when an X11 window has been destroyed behind the program's back. The client that embeds the
/// viewer reparents the viewer's window into its own; when the client ends, or is killed, the X server
/// destroys that window with the client's, and the viewer has nothing left to show.
///
/// It reacts to the window's DestroyNotify and, in case that event is missed, checks every second that
/// the window still exists. Off X11 it never fires.
class WindowGoneWatcher : public QObject, public QAbstractNativeEventFilter
{
    Q_OBJECT

public:
    explicit WindowGoneWatcher(QObject *parent = nullptr);
    ~WindowGoneWatcher() override;

    /// Starts watching the native window of `window`. Should Qt itself replace that native window, the
    /// new one is watched from then on.
    void watch(QWidget *window);

    bool nativeEventFilter(const QByteArray &eventType, void *message, qintptr *result) override;

signals:
    /// Emitted once, when the watched window is gone.
    void gone();

private:
    void check();
    void report();
    quintptr currentWindow() const;

    QPointer<QWidget> m_window;
    bool m_reported = false;
    QTimer m_poll;
};
