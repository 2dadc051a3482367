#include "appbusservice.h"

void AppBusService::Toggle()
{
    emit toggleRequested();
}

void AppBusService::Show()
{
    emit showRequested();
}
