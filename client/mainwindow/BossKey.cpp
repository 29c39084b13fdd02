/*
 * Turns one configured key, with Alt and/or Ctrl when the settings ask for them, into a
 * desktop-wide switch that hides and shows a window, using passive key grabs on the X11 root
 * window through xcb. install finds the connection and the root window, then grab turns the
 * settings' key code into a keysym and its keycodes and asks for one grab per tolerated modifier
 * combination. A native event filter then catches presses of the grabbed keys and queues toggle.
 * regrab and remove release the grabs through ungrab, and remove also detaches the filter, which
 * the destructor relies on. The settings object is shared by reference and is read again at each
 * press.
 */
#include "BossKey.h"

#include "SettingInfo.h"

#include <QGuiApplication>
#include <QWidget>
#include <QtGui/qguiapplication_platform.h>

#include <xcb/xcb.h>
#include <xcb/xcb_keysyms.h>

#include <algorithm>
#include <cstdlib>
#include <vector>

using namespace Qt::StringLiterals;

namespace {

// X keysyms (X11/keysymdef.h).
constexpr quint32 KeysymEscape = 0xff1b;
constexpr quint32 KeysymF1 = 0xffbe;
constexpr quint32 KeysymNumLock = 0xff7f;
constexpr quint32 KeysymScrollLock = 0xff14;

xcb_connection_t *x11Connection()
{
    // Null when there is no application object or the platform offers no X11 interface; every
    // caller treats null as "no boss key".
    auto *native = qGuiApp ? qGuiApp->nativeInterface<QNativeInterface::QX11Application>() : nullptr;
    return native ? native->connection() : nullptr;
}

bool isTrue(const QString &setting)
{
    // Only "true" in any letter case counts; an empty string or any other text, such as "1", is
    // false.
    return setting.compare(u"true"_s, Qt::CaseInsensitive) == 0;
}

/// The keycodes that produce keysym on this keyboard.
std::vector<xcb_keycode_t> keycodesOf(xcb_key_symbols_t *symbols, quint32 keysym)
{
    std::vector<xcb_keycode_t> codes;
    // The library returns a heap list ending in XCB_NO_SYMBOL, or null when no key produces the
    // keysym. The caller frees the list, hence the free below, and null yields an empty vector.
    if (xcb_keycode_t *list = xcb_key_symbols_get_keycode(symbols, keysym)) {
        for (xcb_keycode_t *code = list; *code != XCB_NO_SYMBOL; ++code) {
            codes.push_back(*code);
        }
        std::free(list);
    }
    return codes;
}

/// The modifier bit that a lock key (Num Lock, Scroll Lock) sets on this keyboard; 0 when it sets none.
quint16 modifierOf(xcb_connection_t *c, xcb_key_symbols_t *symbols, quint32 keysym)
{
    const std::vector<xcb_keycode_t> codes = keycodesOf(symbols, keysym);
    // Blocks for the server's reply; with no reply the lock key is treated as setting no modifier.
    auto *reply = xcb_get_modifier_mapping_reply(c, xcb_get_modifier_mapping(c), nullptr);
    if (!reply) {
        return 0;
    }
    quint16 mask = 0;
    const xcb_keycode_t *mapped = xcb_get_modifier_mapping_keycodes(reply);
    // The map has eight rows (Shift, Lock, Control, Mod1 to Mod5), each keycodes_per_modifier
    // entries wide; a zero entry is an unused slot.
    const int perModifier = reply->keycodes_per_modifier;
    for (int modifier = 0; modifier < 8; ++modifier) {
        for (int i = 0; i < perModifier; ++i) {
            const xcb_keycode_t code = mapped[modifier * perModifier + i];
            if (code != 0 && std::find(codes.begin(), codes.end(), code) != codes.end()) {
                // Any keycode of the lock key in a row sets that row's bit: Num Lock found in row
                // 4 gives 1 << 4, the Mod2 mask.
                mask |= quint16(1u << modifier);
            }
        }
    }
    std::free(reply);
    return mask;
}

xcb_window_t rootOf(xcb_connection_t *c)
{
    // Takes the first screen's root; the grabs and the filter's window check both use it.
    const xcb_screen_t *screen = xcb_setup_roots_iterator(xcb_get_setup(c)).data;
    return screen ? screen->root : xcb_window_t(XCB_WINDOW_NONE);
}

} // namespace

BossKey::BossKey(QWidget *window, const Option::SettingInfo &settings, QObject *parent)
    : QObject(parent), m_window(window), m_settings(settings)
{}

BossKey::~BossKey()
{
    remove();
}

quint32 BossKey::keysymFor(qint32 virtualKey)
{
    // In the settings' codes, 27 is Esc and 112 to 123 are F1 to F12, so 115 gives F1 + 3, the F4
    // keysym.
    if (virtualKey == 27) {
        return KeysymEscape;
    }
    if (virtualKey >= 112 && virtualKey <= 123) {
        return KeysymF1 + quint32(virtualKey - 112);
    }
    // Letters grab their key whatever the case; digits are the keys of the main row.
    if (virtualKey >= 'A' && virtualKey <= 'Z') {
        // Latin letter keysyms equal their lowercase ASCII codes, so 'Q' (81) becomes 113.
        return quint32(virtualKey - 'A' + 'a');
    }
    if ((virtualKey >= 'a' && virtualKey <= 'z') || (virtualKey >= '0' && virtualKey <= '9')) {
        return quint32(virtualKey);
    }
    // Any other code means no key, and grab then fails.
    return 0;
}

bool BossKey::install()
{
    // Reset even when already installed, so after any install the next toggle hides the window.
    m_hidden = false;
    if (m_installed) {
        return true;
    }
    xcb_connection_t *c = x11Connection();
    if (!c) {
        return false;
    }
    // Set before grab, which passes it to every grab request.
    m_root = rootOf(c);
    if (!grab()) {
        return false;
    }
    // The filter is added only after at least one grab succeeded, so a failed install leaves
    // nothing behind.
    QCoreApplication::instance()->installNativeEventFilter(this);
    m_installed = true;
    return true;
}

void BossKey::remove()
{
    if (!m_installed) {
        return;
    }
    ungrab();
    QCoreApplication::instance()->removeNativeEventFilter(this);
    m_installed = false;
}

void BossKey::regrab()
{
    if (!m_installed) {
        return;
    }
    // Old grabs go first, so a changed key or modifier choice leaves none of them held. If the new
    // grab gets nothing, m_installed stays true with an empty m_grabs, and the filter passes every
    // key on.
    ungrab();
    grab();
}

bool BossKey::grab()
{
    xcb_connection_t *c = x11Connection();
    const quint32 keysym = keysymFor(m_settings.hookVirtualKey);
    if (!c || keysym == 0) {
        return false;
    }
    xcb_key_symbols_t *symbols = xcb_key_symbols_alloc(c);
    const std::vector<xcb_keycode_t> codes = keycodesOf(symbols, keysym);
    // Caps Lock is always a lock; Num Lock and Scroll Lock add whatever Mod bits this keyboard
    // gives them, or 0.
    const quint16 locks =
        XCB_MOD_MASK_LOCK | modifierOf(c, symbols, KeysymNumLock) | modifierOf(c, symbols, KeysymScrollLock);
    xcb_key_symbols_free(symbols);

    const bool alt = isTrue(m_settings.hook_alt);
    const bool ctrl = isTrue(m_settings.hook_ctrl);
    // Alt is Mod1 here; with both Alt and Ctrl required this is Mod1|Control.
    const quint16 required = (alt ? XCB_MOD_MASK_1 : 0) | (ctrl ? XCB_MOD_MASK_CONTROL : 0);
    // Modifiers that are not required are ignored: the key works with them held as well as without.
    const quint16 free = quint16(XCB_MOD_MASK_SHIFT | (alt ? 0 : XCB_MOD_MASK_1) | (ctrl ? 0 : XCB_MOD_MASK_CONTROL) |
                                 (locks & ~required));

    struct Pending
    {
        Grab grab;
        xcb_void_cookie_t cookie;
    };
    std::vector<Pending> pending;
    for (const xcb_keycode_t code : codes) {
        // Every subset of the free modifiers, the empty one last.
        for (quint16 subset = free;; subset = quint16((subset - 1) & free)) {
            // With free = Shift|Lock (0x3), subset takes 0x3, 0x2, 0x1 and 0x0, so each keycode
            // gets four grabs, each with the required bits added.
            const quint16 modifiers = required | subset;
            // Not owner_events: the key goes to the grab even while one of the client's own windows has the focus.
            pending.push_back(
                {{code, modifiers},
                 xcb_grab_key_checked(c, 0, m_root, modifiers, code, XCB_GRAB_MODE_ASYNC, XCB_GRAB_MODE_ASYNC)});
            if (subset == 0) {
                break;
            }
        }
    }
    // Every request is sent before any is checked, so the checks wait on the server together
    // rather than one round trip per combination.
    for (const Pending &request : pending) {
        // A combination another program holds stays with it.
        if (xcb_generic_error_t *error = xcb_request_check(c, request.cookie)) {
            // Only the error reply needs freeing; the refused combination is simply not recorded.
            std::free(error);
        } else {
            m_grabs.append(request.grab);
        }
    }
    // True when any combination was grabbed, even if others were refused.
    return !m_grabs.isEmpty();
}

void BossKey::ungrab()
{
    if (xcb_connection_t *c = x11Connection()) {
        for (const Grab &held : std::as_const(m_grabs)) {
            // Each recorded pair is released exactly as it was grabbed. Refused pairs were never
            // recorded, so another program's grab is left alone.
            xcb_ungrab_key(c, held.keycode, m_root, held.modifiers);
        }
        // Ungrab requests are unchecked and only buffered; the flush sends them now.
        xcb_flush(c);
    }
    // Cleared even without a connection, so the filter stops claiming any key.
    m_grabs.clear();
}

void BossKey::toggle()
{
    if (!m_window) {
        return;
    }
    if (m_hidden) {
        m_window->show();
        m_window->showMaximized();
        m_window->raise();
        m_window->activateWindow();
        m_hidden = false;
    } else {
        // Minimised first, so that the window comes back from the task bar's point of view too.
        m_window->showMinimized();
        m_window->hide();
        m_hidden = true;
    }
}

bool BossKey::nativeEventFilter(const QByteArray &eventType, void *message, qintptr *result)
{
    Q_UNUSED(result)
    if (eventType != "xcb_generic_event_t") {
        return false;
    }
    const auto *event = static_cast<const xcb_generic_event_t *>(message);
    // The top bit of response_type marks an event sent by another client; masking it lets such key
    // events be recognised as well.
    const quint8 type = event->response_type & 0x7f;
    if (type != XCB_KEY_PRESS && type != XCB_KEY_RELEASE) {
        return false;
    }
    const auto *key = reinterpret_cast<const xcb_key_press_event_t *>(event);
    // Only key events for the root window with a grabbed keycode are handled; the modifiers are
    // checked below.
    const bool grabbed = key->event == m_root && std::any_of(m_grabs.cbegin(), m_grabs.cend(),
                                                             [key](const Grab &g) { return g.keycode == key->detail; });
    if (!grabbed) {
        return false;
    }
    // The settings are read at every press, as saved last.
    const bool altHeld = key->state & XCB_MOD_MASK_1;
    const bool ctrlHeld = key->state & XCB_MOD_MASK_CONTROL;
    if (type == XCB_KEY_PRESS && (!isTrue(m_settings.hook_alt) || altHeld) &&
        (!isTrue(m_settings.hook_ctrl) || ctrlHeld)) {
        // Windows are hidden and shown outside the event dispatch.
        QMetaObject::invokeMethod(this, &BossKey::toggle, Qt::QueuedConnection);
    }
    // Consumes both the press and the release of a grabbed key, including presses whose modifiers
    // do not match the current settings.
    return true;
}
