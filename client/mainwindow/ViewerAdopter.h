#pragma once

#include <QAbstractNativeEventFilter>
#include <QPointer>
#include <QRect>
#include <QWidget>
#include <QtGlobal>

struct xcb_connection_t;

/// Embeds the quote viewer's window in a panel. Each tick() either keeps the adopted window at (0, 0)
/// of the panel with the panel's size, or, when no window is adopted or it has gone, looks for the first
/// mapped top-level X11 window of the viewer process and wraps it in a container inside the panel.
///
/// Only the X11 platform can embed another program's window; elsewhere tick() does nothing and the
/// panel stays empty. The viewer process itself is never touched.
///
/// The keyboard: X gives a key to the window under the pointer when that window lies inside the focused
/// one, so the adopted window would take every key typed while the pointer rests over it. While the
/// viewer does not have the input focus, the container holds passive grabs: keys over the panel come to
/// the client, and a click into the panel gives the viewer the focus and is then replayed to it. Once the
/// viewer has the focus the grabs move to the client's window, so the viewer gets its keys and clicks and
/// a click anywhere else in the client takes the focus back.
class ViewerAdopter : public QAbstractNativeEventFilter
{
public:
    explicit ViewerAdopter(QWidget *panel);
    ~ViewerAdopter() override;
    ViewerAdopter(const ViewerAdopter &) = delete;
    ViewerAdopter &operator=(const ViewerAdopter &) = delete;

    /// Whether this platform can embed the viewer (the X11 platform).
    static bool available();

    /// The viewer process to look for; forgets any adopted window.
    void setProcessId(qint64 processId);
    qint64 processId() const { return m_processId; }

    /// One step: size the adopted window, or look for one.
    void tick();

    /// The adopted X11 window, 0 when none.
    quint32 adoptedWindow() const { return m_window; }
    /// The widget holding the adopted window, if any.
    QWidget *container() const { return m_container; }
    /// The adopted window's geometry relative to the panel as the X server has it (empty when none).
    QRect adoptedGeometry() const;

    /// Whether the X input focus is in the adopted window (the user clicked into the quotes page).
    bool viewerHasKeyboard() const { return m_viewerHasKeyboard; }

    bool nativeEventFilter(const QByteArray &eventType, void *message, qintptr *result) override;

private:
    void updateKeyboardRoute();
    void grabFocusButtons(xcb_connection_t *c, quint32 window);
    void releaseTopWindow();
    bool windowAlive() const;
    void keepSized();
    void release();
    void adopt(quint32 window);
    quint32 findViewerWindow() const;

    QPointer<QWidget> m_panel;
    qint64 m_processId = 0;
    quint32 m_window = 0;
    QPointer<QWidget> m_container;
    bool m_viewerHasKeyboard = false;
    bool m_routed = false;
    quint32 m_topWindow = 0;
    // The last press the filter replayed, so that it is not taken a second time.
    quint32 m_replayedWindow = 0;
    quint32 m_replayedTime = 0;
    bool m_filterInstalled = false;
};
