#pragma once

#include <QLatin1String>
#include <QList>
#include <QQuickItem>

// Items by object name in the visual tree, which also holds the delegates of list views (their
// QObject parent is not the view, so findChild misses them).
QQuickItem *findItem(QQuickItem *from, QLatin1String name);
void findItems(QQuickItem *from, QLatin1String name, QList<QQuickItem *> &found);
