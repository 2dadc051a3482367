#pragma once

#include <QObject>
#include <QPointer>

// For the object properties that QML hands the views: points `field` at `next`, drops the
// receiver's connections to the object before and makes the new ones with `connectTo`. False
// when the property already held that object.
template <typename T, typename Connect>
bool rebind(QPointer<T> &field, T *next, QObject *receiver, Connect connectTo)
{
    if (field == next)
        return false;
    if (field)
        QObject::disconnect(field, nullptr, receiver, nullptr);
    field = next;
    if (next)
        connectTo(next);
    return true;
}
