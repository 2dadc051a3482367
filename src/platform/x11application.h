#pragma once

#include <QtGui/qguiapplication_platform.h>

// The application's X11 display and connection, or null when it does not run on xcb.
QNativeInterface::QX11Application *x11Application();
