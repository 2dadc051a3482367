#pragma once

#include <QObject>

#include <memory>

// Reports left-button presses anywhere on the desktop, also in other applications' windows, so that
// a floating panel can close when the user clicks elsewhere. This base reports nothing: sessions
// without a way to watch the whole desktop (Wayland, offscreen) keep the panel until it is dismissed.
class GlobalClickMonitor : public QObject {
    Q_OBJECT
public:
    using QObject::QObject;

    // The monitor for this session: X11 raw input when the application runs on xcb.
    static std::unique_ptr<GlobalClickMonitor> create();

    virtual bool isActive() const
    {
        return false;
    }

Q_SIGNALS:
    void leftButtonPressed();
};
