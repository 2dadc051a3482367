/*
 * Turns raw left-button presses seen by the X server into the leftButtonPressed signal. create()
 * hands out a monitor only where an X display and the XInput extension are found; the constructor
 * then installs an event filter on the application, through which the events arrive. All monitors
 * share one selection on the root window, governed by a static count.
 */
#include "x11clickmonitor.h"

#include "x11application.h"

#include <QCoreApplication>

#include <X11/Xlib.h>
#include <X11/extensions/XI2proto.h>
#include <X11/extensions/XInput2.h>
#include <xcb/xcb.h>

#include <cstring>

namespace {
constexpr quint32 leftButton = 1;
}

std::unique_ptr<X11ClickMonitor> X11ClickMonitor::create()
{
    QNativeInterface::QX11Application *x11 = x11Application();
    if (!x11 || !x11->display())
        return nullptr;
    int opcode = 0, firstEvent = 0, firstError = 0;
    if (!XQueryExtension(x11->display(), "XInputExtension", &opcode, &firstEvent, &firstError))
        return nullptr;
    return std::unique_ptr<X11ClickMonitor>(new X11ClickMonitor(x11->display(), opcode));
}

X11ClickMonitor::X11ClickMonitor(_XDisplay *display, int opcode) : m_display(display), m_opcode(opcode)
{
    // A second monitor sends no request: going from 0 to 1 selects, from 1 to 2 does not, and only
    // the drop back to 0 withdraws.
    if (s_monitors++ == 0)
        select(true);
    QCoreApplication::instance()->installNativeEventFilter(this);
}

X11ClickMonitor::~X11ClickMonitor()
{
    if (QCoreApplication::instance())
        QCoreApplication::instance()->removeNativeEventFilter(this);
    if (--s_monitors == 0)
        select(false);
}

void X11ClickMonitor::select(bool on)
{
    // Qt selects its own XInput events on the root for all devices; master devices are a separate
    // mask, so this leaves Qt's selection alone.
    unsigned char bits[XIMaskLen(XI_LASTEVENT)] = {};
    // With no bit set, the same request withdraws what was selected before for the master devices.
    if (on)
        XISetMask(bits, XI_RawButtonPress);
    XIEventMask mask;
    mask.deviceid = XIAllMasterDevices;
    mask.mask_len = sizeof(bits);
    mask.mask = bits;
    XISelectEvents(m_display, DefaultRootWindow(m_display), &mask, 1);
    XFlush(m_display);
}

bool X11ClickMonitor::nativeEventFilter(const QByteArray &eventType, void *message, qintptr *)
{
    if (eventType != "xcb_generic_event_t")
        return false;
    auto *event = static_cast<xcb_generic_event_t *>(message);
    if ((event->response_type & ~0x80) != XCB_GE_GENERIC)
        return false;
    xXIRawEvent raw;
    std::memcpy(&raw, message, sizeof raw);
    if (raw.extension != m_opcode || raw.evtype != XI_RawButtonPress)
        return false;
    if (raw.detail == leftButton)
        Q_EMIT leftButtonPressed();
    // The press is only observed, so Qt and the other filters still get it.
    return false;
}
