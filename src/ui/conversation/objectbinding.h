#pragma once

#include <QObject>
#include <QPointer>

// For the QObject-typed properties that QML hands the views: points `field` at `object` (none
// unless it is a T), drops the receiver's connections to the object before and makes the new
// ones with `connectTo`. False when the property already held that object.
template <typename T, typename Connect>
bool rebind(QPointer<T> &field, QObject *object, QObject *receiver, Connect connectTo)
{
    T *next = qobject_cast<T *>(object);
    if (field == next)
        return false;
    if (field)
        QObject::disconnect(field, nullptr, receiver, nullptr);
    field = next;
    if (next)
        connectTo(next);
    return true;
}
