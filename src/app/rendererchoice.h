#pragma once

#include "softwareglprobe.h"

#include <QByteArray>

// The scene graph the panel draws with. Where OpenGL renders in software (Mesa's llvmpipe, as under
// Xvfb or in many virtual machines) Qt Quick's software renderer draws the same panel for a fraction
// of the memory. A renderer the user chose (QT_QUICK_BACKEND, QSG_RHI_BACKEND) and sessions other
// than X11 are left to Qt.
class RendererChoice {
public:
    // The environment variables the choice reads.
    struct Environment {
        QByteArray display;  // DISPLAY
        QByteArray platform;  // QT_QPA_PLATFORM
        QByteArray sessionType;  // XDG_SESSION_TYPE
        QByteArray quickBackend;  // QT_QUICK_BACKEND
        QByteArray rhiBackend;  // QSG_RHI_BACKEND

        static Environment current();
    };

    // Whether OpenGL on the display is worth asking about before the choice.
    static bool wantsProbe(const Environment &environment);

    // Before the application object and any thread: starts the question when it is worth asking.
    static RendererChoice start();

    // Before the first window is made: the software scene graph when the display's OpenGL renders
    // in software and the application runs on xcb. Waits a moment for the answer if needed.
    void apply();

private:
    SoftwareGlProbe m_probe;
};
