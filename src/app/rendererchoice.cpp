/*
 * Decides in two steps whether Qt Quick should draw without OpenGL. start() reads the environment
 * and, if that allows it, launches a probe; apply() collects the answer and switches the graphics
 * API only on a clear yes.
 */
#include "rendererchoice.h"

#include <QGuiApplication>
#include <QQuickWindow>
#include <QSGRendererInterface>

using namespace std::chrono_literals;

RendererChoice::Environment RendererChoice::Environment::current()
{
    return {qgetenv("DISPLAY"), qgetenv("QT_QPA_PLATFORM"), qgetenv("XDG_SESSION_TYPE"), qgetenv("QT_QUICK_BACKEND"),
            qgetenv("QSG_RHI_BACKEND")};
}

bool RendererChoice::wantsProbe(const Environment &environment)
{
    if (environment.display.isEmpty() || !environment.quickBackend.isEmpty() || !environment.rhiBackend.isEmpty())
        return false;
    // Qt may pick Wayland in a Wayland session unless told otherwise.
    if (environment.platform.isEmpty())
        return environment.sessionType != "wayland";
    // The variable may carry options or a list of fallbacks, so only its start counts:
    // "xcb;wayland" is probed, "wayland;xcb" is not.
    return environment.platform.startsWith("xcb");
}

RendererChoice RendererChoice::start()
{
    RendererChoice choice;
    // Without a probe m_probe stays as default-constructed, and apply() asks it all the same.
    if (wantsProbe(Environment::current()))
        choice.m_probe = SoftwareGlProbe::start();
    return choice;
}

void RendererChoice::apply()
{
    // The answer comes well within this bound; without it Qt's default stays.
    const std::optional<bool> software = m_probe.rendersInSoftware(1500ms);
    // No answer counts as no. The platform is checked again because wantsProbe() only inferred it
    // from the environment, while the application now knows which one it runs on.
    if (software.value_or(false) && QGuiApplication::platformName() == QLatin1String("xcb"))
        QQuickWindow::setGraphicsApi(QSGRendererInterface::Software);
}
