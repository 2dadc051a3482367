/*
 * Supplies the implementation to use, which is FreedesktopNotifications in any session.
 */
#include "responsenotifications.h"

#include "freedesktopnotifications.h"

std::unique_ptr<ResponseNotifications> ResponseNotifications::create()
{
    return std::make_unique<FreedesktopNotifications>();
}
