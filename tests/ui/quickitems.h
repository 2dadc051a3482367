#pragma once

#include <QImage>
#include <QLatin1String>
#include <QList>
#include <QQuickItem>

class QQuickWindow;

// Items by object name in the visual tree, which also holds the delegates of list views (their
// QObject parent is not the view, so findChild misses them).
QQuickItem *findItem(QQuickItem *from, QLatin1String name);
void findItems(QQuickItem *from, QLatin1String name, QList<QQuickItem *> &found);

// The window's picture once it has settled: short animations are over when a new frame (or a
// second without one) shows the same picture. Null when the layout did not settle.
QImage settledPicture(QQuickWindow &window);
