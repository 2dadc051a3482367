/*
 * Passes each call on the exported object on as a signal.
 */
#include "appbusservice.h"

void AppBusService::Toggle()
{
    Q_EMIT toggleRequested();
}

void AppBusService::Show()
{
    Q_EMIT showRequested();
}

void AppBusService::SendSelection(const QString &text)
{
    Q_EMIT selectionSent(text);
}
