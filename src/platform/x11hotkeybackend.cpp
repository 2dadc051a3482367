/*
 * Grabs key combinations on the root window and reports when they go down and up. grab() and
 * ungrab() keep a list with a user count for each combination, so the server is asked only for the
 * first user and told only after the last. Key events reach nativeEventFilter(), which matches
 * presses against that list and remembers the held combination in m_down until finishRelease()
 * clears it. The modifier masks are read from the keymap once, in the constructor, and both
 * grabbing and matching depend on them.
 */
#include "x11hotkeybackend.h"

#include "x11application.h"

#include <QCoreApplication>

#include <X11/XKBlib.h>
#include <X11/Xlib.h>
#include <X11/keysym.h>
#include <xcb/xcb.h>

#include <cstdlib>

namespace {
constexpr quint8 badAccess = 10;

// The modifier bit that holds one of the given keys, or the fallback when the keymap has none.
quint16 modifierMaskFor(Display *display, std::initializer_list<KeySym> keysyms, quint16 fallback)
{
    XModifierKeymap *map = XGetModifierMapping(display);
    if (!map)
        return fallback;
    quint16 mask = 0;
    for (KeySym keysym : keysyms) {
        const KeyCode code = XKeysymToKeycode(display, keysym);
        if (!code)
            continue;
        // The map is a flat table with max_keypermod key codes for each of the 8 modifiers. With 4
        // per modifier, a code found at index 17 belongs to modifier 4, so the mask is 1 << 4 =
        // 16.
        for (int modifier = 0; modifier < 8 && !mask; ++modifier) {
            for (int i = 0; i < map->max_keypermod; ++i) {
                if (map->modifiermap[modifier * map->max_keypermod + i] == code) {
                    mask = quint16(1u << modifier);
                    break;
                }
            }
        }
        // The first listed keysym that is bound to a modifier decides; later ones are only tried
        // when it is not.
        if (mask)
            break;
    }
    XFreeModifiermap(map);
    return mask ? mask : fallback;
}

QString keysymName(KeySym keysym)
{
    if (keysym == XK_space)
        return QStringLiteral("Space");
    // In the Latin-1 ranges a keysym equals its character code, so 0x61 is "a" and shows as "A".
    // Space is handled above because its character would be invisible.
    if ((keysym >= 0x21 && keysym <= 0x7e) || (keysym >= 0xa1 && keysym <= 0xff))
        return QString(QChar(char16_t(keysym))).toUpper();
    // The function keysyms are consecutive: XK_F1 + 4 gives "F5".
    if (keysym >= XK_F1 && keysym <= XK_F35)
        return QStringLiteral("F%1").arg(keysym - XK_F1 + 1);
    switch (keysym) {
    case XK_Escape:
        return QStringLiteral("Esc");
    case XK_Return:
        return QStringLiteral("Return");
    case XK_KP_Enter:
        return QStringLiteral("Enter");
    case XK_Tab:
        return QStringLiteral("Tab");
    case XK_BackSpace:
        return QStringLiteral("Backspace");
    case XK_Delete:
        return QStringLiteral("Del");
    case XK_Insert:
        return QStringLiteral("Ins");
    case XK_Home:
        return QStringLiteral("Home");
    case XK_End:
        return QStringLiteral("End");
    case XK_Page_Up:
        return QStringLiteral("PgUp");
    case XK_Page_Down:
        return QStringLiteral("PgDown");
    case XK_Up:
        return QStringLiteral("Up");
    case XK_Down:
        return QStringLiteral("Down");
    case XK_Left:
        return QStringLiteral("Left");
    case XK_Right:
        return QStringLiteral("Right");
    default:
        break;
    }
    // XKeysymToString returns null for a keysym without a name; the empty string then makes
    // keyName() fall back to the base class.
    const char *name = XKeysymToString(keysym);
    return name ? QString::fromLatin1(name) : QString();
}
}  // namespace

std::unique_ptr<X11HotKeyBackend> X11HotKeyBackend::create()
{
    QNativeInterface::QX11Application *x11 = x11Application();
    if (!x11 || !x11->display() || !x11->connection())
        return nullptr;
    return std::unique_ptr<X11HotKeyBackend>(new X11HotKeyBackend(x11->display(), x11->connection()));
}

X11HotKeyBackend::X11HotKeyBackend(_XDisplay *display, xcb_connection_t *connection)
    : m_display(display), m_connection(connection)
{
    m_root = quint32(DefaultRootWindow(display));
    m_numLockMask = modifierMaskFor(display, {XK_Num_Lock}, Mod2Mask);
    m_altMask = modifierMaskFor(display, {XK_Alt_L, XK_Alt_R}, Mod1Mask);
    m_metaMask = modifierMaskFor(display, {XK_Super_L, XK_Super_R, XK_Meta_L}, Mod4Mask);

    // Per client: a held key then repeats presses without the fake releases in between.
    Bool supported = False;
    // Where this is not supported, the release timer below has to tell real releases from those of
    // auto-repeat.
    XkbSetDetectableAutoRepeat(display, True, &supported);
    m_detectableRepeat = supported;

    m_releaseDelay.setSingleShot(true);
    // A repeat's press follows its fake release almost at once, so a release that stays alone for
    // 40 ms counts as real. Such releases are therefore reported that much later.
    m_releaseDelay.setInterval(40);
    connect(&m_releaseDelay, &QTimer::timeout, this, &X11HotKeyBackend::finishRelease);
    QCoreApplication::instance()->installNativeEventFilter(this);
}

X11HotKeyBackend::~X11HotKeyBackend()
{
    // The application object may already be gone when the backend is destroyed.
    if (QCoreApplication::instance())
        QCoreApplication::instance()->removeNativeEventFilter(this);
    for (const Grab &grab : std::as_const(m_grabs))
        sendUngrab(grab.combination, grab.xModifiers);
    // Ungrab requests are only queued by xcb; without the flush they could stay in the buffer.
    xcb_flush(m_connection);
}

quint16 X11HotKeyBackend::xModifiers(quint32 modifiers) const
{
    quint16 mask = 0;
    if (modifiers & KeyCombination::Shift)
        mask |= ShiftMask;
    if (modifiers & KeyCombination::Control)
        mask |= ControlMask;
    if (modifiers & KeyCombination::Alt)
        mask |= m_altMask;
    if (modifiers & KeyCombination::Meta)
        mask |= m_metaMask;
    return mask;
}

QList<quint16> X11HotKeyBackend::lockVariants() const
{
    // A passive grab matches the modifier state exactly, so a lock that is on would defeat it.
    // With Num Lock on Mod2 (16) and Lock as 2, the variants are 0, 2, 16 and 18.
    QList<quint16> variants{0, LockMask};
    if (m_numLockMask && m_numLockMask != LockMask)
        variants << m_numLockMask << quint16(m_numLockMask | LockMask);
    return variants;
}

GlobalHotKeyBackend::GrabResult X11HotKeyBackend::grab(const KeyCombination &combination)
{
    // A combination we hold already needs no new request, only another user, who must later call
    // ungrab() as well.
    for (Grab &grab : m_grabs) {
        if (grab.combination == combination) {
            ++grab.users;
            return {true, {}};
        }
    }
    const quint16 modifiers = xModifiers(combination.modifiers);
    QList<xcb_void_cookie_t> cookies;
    for (quint16 variant : lockVariants()) {
        // All variants are sent before any is checked, so the requests go out together rather than
        // each waiting for its own answer.
        cookies << xcb_grab_key_checked(m_connection, 1, m_root, modifiers | variant,
                                        xcb_keycode_t(combination.keyCode), XCB_GRAB_MODE_ASYNC, XCB_GRAB_MODE_ASYNC);
    }
    int errorCode = 0;
    for (const xcb_void_cookie_t &cookie : cookies) {
        if (xcb_generic_error_t *error = xcb_request_check(m_connection, cookie)) {
            // The first error is kept unless a later one is BadAccess, which explains more to the
            // user: errors 2 and then 10 report 10.
            if (!errorCode || error->error_code == badAccess)
                errorCode = error->error_code;
            std::free(error);
        }
    }
    if (errorCode) {
        // Leave nothing half grabbed: the variants that did succeed would fire with Caps Lock alone.
        sendUngrab(combination, modifiers);
        xcb_flush(m_connection);
        const QString text = combination.modifierText() + keyName(combination.keyCode);
        if (errorCode == badAccess)
            return {false, tr("%1 is already used by another application.").arg(text)};
        return {false, tr("%1 could not be set as a global shortcut (X error %2).").arg(text).arg(errorCode)};
    }
    // The X modifiers are stored with the grab, so that matching and ungrabbing use the very mask
    // that was grabbed.
    m_grabs << Grab{combination, modifiers, 1};
    return {true, {}};
}

void X11HotKeyBackend::ungrab(const KeyCombination &combination)
{
    for (qsizetype i = 0; i < m_grabs.size(); ++i) {
        if (m_grabs[i].combination != combination)
            continue;
        // Other users still want the combination, so the grab stays.
        if (--m_grabs[i].users > 0)
            return;
        sendUngrab(combination, m_grabs[i].xModifiers);
        xcb_flush(m_connection);
        m_grabs.removeAt(i);
        // If the key is still held, its release will not be reported: the state and a pending
        // release are dropped with the grab.
        if (m_down == combination) {
            m_down.reset();
            m_releaseDelay.stop();
        }
        return;
    }
}

void X11HotKeyBackend::sendUngrab(const KeyCombination &combination, quint16 xModifiers)
{
    for (quint16 variant : lockVariants())
        xcb_ungrab_key(m_connection, xcb_keycode_t(combination.keyCode), m_root, xModifiers | variant);
}

QString X11HotKeyBackend::keyName(quint32 keyCode) const
{
    // Group 0, level 0 is the unshifted symbol of the first layout, so the name does not change
    // with the layout in use.
    const KeySym keysym = XkbKeycodeToKeysym(m_display, KeyCode(keyCode), 0, 0);
    const QString name = keysym == NoSymbol ? QString() : keysymName(keysym);
    return name.isEmpty() ? GlobalHotKeyBackend::keyName(keyCode) : name;
}

bool X11HotKeyBackend::nativeEventFilter(const QByteArray &eventType, void *message, qintptr *)
{
    if (eventType != "xcb_generic_event_t" || m_grabs.isEmpty())
        return false;
    auto *event = static_cast<xcb_generic_event_t *>(message);
    const quint8 type = event->response_type & ~0x80;
    if (type != XCB_KEY_PRESS && type != XCB_KEY_RELEASE)
        return false;
    auto *key = reinterpret_cast<xcb_key_press_event_t *>(event);

    if (type == XCB_KEY_RELEASE) {
        // Only the key code is compared, since the user may let go of the modifiers before the
        // key. Releases of other keys pass on to Qt.
        if (!m_down || key->detail != m_down->keyCode)
            return false;
        m_lastEventTime = key->time;
        if (m_detectableRepeat)
            finishRelease();
        else
            m_releaseDelay.start();
        return true;
    }

    if (m_down && key->detail == m_down->keyCode) {
        // A repeat of the held key (or, without detectable repeat, the press after a fake release).
        m_releaseDelay.stop();
        return true;
    }
    // Only a press that came through the grab counts. One typed into a window of ours before the
    // grab was made (while a recorder had let it go, say) is that window's key.
    if (key->event != m_root)
        return false;
    // Lock bits and mouse buttons are masked out. With Num Lock on, Ctrl gives a state of 4 + 16 =
    // 20, which comes down to 4 and matches a grab for Ctrl alone.
    const quint16 relevant = ShiftMask | ControlMask | m_altMask | m_metaMask;
    const quint16 modifiers = key->state & relevant;
    for (const Grab &grab : std::as_const(m_grabs)) {
        if (grab.combination.keyCode == key->detail && grab.xModifiers == modifiers) {
            m_lastEventTime = key->time;
            // Set before the signal, so that a slot which calls ungrab() finds the key marked as
            // held and can clear it.
            m_down = grab.combination;
            Q_EMIT pressed(grab.combination);
            return true;
        }
    }
    return false;
}

void X11HotKeyBackend::finishRelease()
{
    if (!m_down)
        return;
    // Copied and cleared before the signal, so a slot sees no key held and may change the grabs
    // freely.
    const KeyCombination combination = *m_down;
    m_down.reset();
    Q_EMIT released(combination);
}
