#pragma once

#include "globalclickmonitor.h"

#include <QAbstractNativeEventFilter>

#include <memory>

struct _XDisplay;

// XInput 2 raw button presses selected on the root window: the server sends them to us for every
// pointer press, whichever window it lands in and whoever holds a grab. The selection belongs to the
// whole client, so it is made by the first monitor and withdrawn with the last.
class X11ClickMonitor : public GlobalClickMonitor, public QAbstractNativeEventFilter {
    Q_OBJECT
public:
    // None when the application does not run on X11 or the server lacks XInput 2.
    static std::unique_ptr<X11ClickMonitor> create();
    ~X11ClickMonitor() override;

    bool isActive() const override
    {
        return true;
    }
    bool nativeEventFilter(const QByteArray &eventType, void *message, qintptr *result) override;

private:
    X11ClickMonitor(_XDisplay *display, int opcode);
    void select(bool on);

    _XDisplay *m_display;
    int m_opcode;
    static inline int s_monitors = 0;
};
