/*
 * Searches the visual tree depth first, parents before children, and grabs a window until two
 * pictures in a row match.
 */
#include "quickitems.h"

#include <QQuickWindow>
#include <QSignalSpy>
#include <QtQuickTest/quicktest.h>

#include <utility>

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

QImage settledPicture(QQuickWindow &window)
{
    if (!QQuickTest::qWaitForPolish(&window))
        return {};
    QImage shot = window.grabWindow();
    for (int frame = 0; frame < 50; ++frame) {
        // A window at rest may draw no frame, so the wait may run out its second; the comparison
        // below decides either way.
        QSignalSpy swapped(&window, &QQuickWindow::frameSwapped);
        swapped.wait(1000);
        // exchange() stores the new grab and returns the previous one, so old meets new; after 50
        // rounds the last grab is returned.
        if (std::exchange(shot, window.grabWindow()) == shot)
            break;
    }
    return shot;
}
