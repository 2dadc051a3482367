#pragma once

#include "globalhotkeybackend.h"

#include <QAbstractNativeEventFilter>
#include <QList>
#include <QTimer>

#include <memory>
#include <optional>

struct _XDisplay;
struct xcb_connection_t;

// Global shortcuts on X11: a passive XGrabKey on the root window for the combination and every
// Caps Lock / Num Lock variant of it, on Qt's own X connection. It reports a press once and a release
// when the key is let go; with XKB detectable auto-repeat a held key sends no releases, and the
// repeated presses are swallowed.
class X11HotKeyBackend : public GlobalHotKeyBackend, public QAbstractNativeEventFilter {
    Q_OBJECT
public:
    // None when the application does not run on X11.
    static std::unique_ptr<X11HotKeyBackend> create();
    ~X11HotKeyBackend() override;

    bool isSupported() const override
    {
        return true;
    }
    GrabResult grab(const KeyCombination &combination) override;
    void ungrab(const KeyCombination &combination) override;
    QString keyName(quint32 keyCode) const override;

    bool nativeEventFilter(const QByteArray &eventType, void *message, qintptr *result) override;

    // The X server time of the last key event we took, for activating our window with it.
    quint32 lastEventTime() const
    {
        return m_lastEventTime;
    }

private:
    struct Grab {
        KeyCombination combination;
        quint16 xModifiers = 0;
        int users = 0;
    };

    X11HotKeyBackend(_XDisplay *display, xcb_connection_t *connection);
    quint16 xModifiers(quint32 modifiers) const;
    QList<quint16> lockVariants() const;
    void sendUngrab(const KeyCombination &combination, quint16 xModifiers);
    void finishRelease();

    _XDisplay *m_display;
    xcb_connection_t *m_connection;
    quint32 m_root = 0;
    quint16 m_numLockMask = 0;
    quint16 m_altMask = 0;
    quint16 m_metaMask = 0;
    bool m_detectableRepeat = false;
    QList<Grab> m_grabs;
    std::optional<KeyCombination> m_down;
    // Without detectable auto-repeat a held key sends release/press pairs; a release is only
    // reported when no press follows at once.
    QTimer m_releaseDelay;
    quint32 m_lastEventTime = 0;
};
