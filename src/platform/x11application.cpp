/*
 * Gets the X11 interface from Qt, or null while no application object exists.
 */
#include "x11application.h"

#include <QGuiApplication>

QNativeInterface::QX11Application *x11Application()
{
    if (!qGuiApp || QGuiApplication::platformName() != QLatin1String("xcb"))
        return nullptr;
    return qGuiApp->nativeInterface<QNativeInterface::QX11Application>();
}
