#pragma once

#include "keycombination.h"

#include <QObject>
#include <QString>

#include <memory>

// The window system's side of global shortcuts: grabbing a combination for the whole desktop and
// reporting its presses and releases. X11 grabs the key on the root window; sessions without a
// global grab (Wayland) get a backend that refuses, and rely on the session-bus Toggle() instead.
class GlobalHotKeyBackend : public QObject {
    Q_OBJECT
public:
    struct GrabResult {
        bool ok = false;
        QString error;
    };

    using QObject::QObject;

    // The backend for this session: X11 when the application runs on xcb, otherwise one that refuses.
    static std::unique_ptr<GlobalHotKeyBackend> create();

    virtual bool isSupported() const = 0;
    virtual GrabResult grab(const KeyCombination &combination) = 0;
    virtual void ungrab(const KeyCombination &combination) = 0;
    // The text of the key that a keycode stands for in the current layout ("Space", "V", "Esc").
    virtual QString keyName(quint32 keyCode) const;

Q_SIGNALS:
    // Once per press of a grabbed combination; held keys do not repeat it.
    void pressed(const KeyCombination &combination);
    // When the key of a pressed combination is let go.
    void released(const KeyCombination &combination);
};
