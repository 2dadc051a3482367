/*
 * Picks the click monitor for the session, with the inert base class as fallback.
 */
#include "globalclickmonitor.h"

#include "x11clickmonitor.h"

std::unique_ptr<GlobalClickMonitor> GlobalClickMonitor::create()
{
    if (auto monitor = X11ClickMonitor::create())
        return monitor;
    return std::make_unique<GlobalClickMonitor>();
}
