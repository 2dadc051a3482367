#include "quickitems.h"

QQuickItem *findItem(QQuickItem *from, QLatin1String name)
{
    if (from->objectName() == name)
        return from;
    const QList<QQuickItem *> children = from->childItems();
    for (QQuickItem *child : children) {
        if (QQuickItem *found = findItem(child, name))
            return found;
    }
    return nullptr;
}

void findItems(QQuickItem *from, QLatin1String name, QList<QQuickItem *> &found)
{
    if (from->objectName() == name)
        found.append(from);
    const QList<QQuickItem *> children = from->childItems();
    for (QQuickItem *child : children)
        findItems(child, name, found);
}
