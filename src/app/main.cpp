#include "apppaths.h"
#include "storagequeue.h"

#include <QApplication>
#include <QTimer>

int main(int argc, char *argv[])
{
    QApplication app(argc, argv);
    QApplication::setApplicationName(QStringLiteral("Velnora"));
    QApplication::setOrganizationName(QStringLiteral("Velnora"));
    QApplication::setQuitOnLastWindowClosed(false);
    QObject::connect(&app, &QCoreApplication::aboutToQuit, [] { storageQueue().drain(2000); });
    AppPaths::root();
    // The desktop shell arrives with the panel; until then the program starts and exits cleanly.
    QTimer::singleShot(0, &app, &QCoreApplication::quit);
    return app.exec();
}
