/*
 * Checks the session step by step and returns at the first failed check, leaving the remaining
 * fields false.
 */
#include "displaysupport.h"

#include <QClipboard>
#include <QGuiApplication>
#include <QtGui/qguiapplication_platform.h>

#include <X11/Xlib.h>

DisplaySupport DisplaySupport::current()
{
    DisplaySupport support;
    if (!qGuiApp || QGuiApplication::platformName() != QLatin1String("xcb"))
        return support;
    // Through XWayland the platform can be xcb in a Wayland session too.
    if (qEnvironmentVariable("XDG_SESSION_TYPE") == QLatin1String("wayland"))
        return support;
    auto *x11 = qGuiApp->nativeInterface<QNativeInterface::QX11Application>();
    if (!x11 || !x11->display())
        return support;
    support.x11Session = true;
    int opcode = 0, firstEvent = 0, firstError = 0;
    // Xlib fills in the three numbers, but only the result matters here.
    support.xtest = XQueryExtension(x11->display(), "XTEST", &opcode, &firstEvent, &firstError);
    support.primarySelection = QGuiApplication::clipboard()->supportsSelection();
    return support;
}
