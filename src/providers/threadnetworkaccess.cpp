#include "threadnetworkaccess.h"

#include <QCoreApplication>
#include <QNetworkAccessManager>
#include <QPointer>
#include <QThread>

QNetworkAccessManager *threadNetworkAccess()
{
    thread_local QPointer<QNetworkAccessManager> manager;
    if (manager)
        return manager;

    manager = new QNetworkAccessManager;
    QThread *thread = QThread::currentThread();
    QCoreApplication *app = QCoreApplication::instance();
    if (app && app->thread() == thread) {
        manager->setParent(app);
    } else {
        // Emitted on the thread itself just before it ends; its deferred deletes still run.
        QObject::connect(thread, &QThread::finished, manager, &QObject::deleteLater, Qt::DirectConnection);
    }
    return manager;
}
