#pragma once

#include <QPointer>
#include <QRect>
#include <QWidget>
#include <QtGlobal>

/// Embeds the quote viewer's window in a panel. Each tick() either keeps the adopted window at (0, 0)
/// of the panel with the panel's size, or, when no window is adopted or it has gone, looks for the first
/// mapped top-level X11 window of the viewer process and wraps it in a container inside the panel.
///
/// Only the X11 platform can embed another program's window; elsewhere tick() does nothing and the
/// panel stays empty. The viewer process itself is never touched.
class ViewerAdopter
{
public:
    explicit ViewerAdopter(QWidget *panel);
    ~ViewerAdopter();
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

private:
    bool windowAlive() const;
    void keepSized();
    void release();
    void adopt(quint32 window);
    quint32 findViewerWindow() const;

    QPointer<QWidget> m_panel;
    qint64 m_processId = 0;
    quint32 m_window = 0;
    QPointer<QWidget> m_container;
};
