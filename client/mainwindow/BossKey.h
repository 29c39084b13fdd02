#pragma once

#include <QAbstractNativeEventFilter>
#include <QList>
#include <QObject>
#include <QPointer>

namespace Option {
class SettingInfo;
}
class QWidget;

/// The boss key: a key, with Alt and/or Ctrl when the settings require them, that hides the client's window
/// from anywhere on the desktop and shows it again, maximised. It is a key grab on the X11 root window, for
/// every state of the lock keys and of the modifiers the settings do not require; the key never reaches
/// other programs. Where there is no X11 there is no boss key.
class BossKey : public QObject, public QAbstractNativeEventFilter
{
    Q_OBJECT

public:
    BossKey(QWidget *window, const Option::SettingInfo &settings, QObject *parent = nullptr);
    ~BossKey() override;

    /// Grabs the key the settings name; the window counts as shown. False when there is no X11 display or
    /// the key could not be grabbed (another program holds it): the client runs on without a boss key.
    bool install();
    /// Releases the key.
    void remove();
    /// Grabs the key and modifiers saved since, when installed: a new choice works at once.
    void regrab();

    bool isInstalled() const { return m_installed; }
    bool isHidden() const { return m_hidden; }

    /// Hides the window, or shows it maximised when hidden.
    void toggle();

    /// The X keysym of a key code of the settings ("A" 65, "0" 48, "Esc" 27, "F1" 112, ...); 0 for none.
    static quint32 keysymFor(qint32 virtualKey);

    bool nativeEventFilter(const QByteArray &eventType, void *message, qintptr *result) override;

private:
    struct Grab
    {
        quint8 keycode;
        quint16 modifiers;
    };

    bool grab();
    void ungrab();

    QPointer<QWidget> m_window;
    const Option::SettingInfo &m_settings;
    bool m_installed = false;
    bool m_hidden = false;
    quint32 m_root = 0;
    QList<Grab> m_grabs;
};
