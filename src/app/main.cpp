#include "appdelegate.h"
#include "apppaths.h"
#include "rendererchoice.h"
#include "singleinstance.h"
#include "storagequeue.h"

#include <QApplication>

#include <cstdio>

int main(int argc, char *argv[])
{
    // First: it forks, and no other thread may run yet.
    RendererChoice renderer = RendererChoice::start();
    QApplication app(argc, argv);
    QApplication::setApplicationName(QStringLiteral("Velnora"));
    QApplication::setOrganizationName(QStringLiteral("Velnora"));
    QApplication::setApplicationVersion(QStringLiteral(VELNORA_VERSION));
    QApplication::setQuitOnLastWindowClosed(false);

    // A second start hands the toggle to the running instance and leaves, before it reads anything.
    SingleInstance instance;
    if (instance.claim() == SingleInstance::Role::Secondary) {
        QString error;
        if (instance.forwardToggle(&error))
            return 0;
        std::fprintf(stderr, "velnora: the running instance did not answer: %s\n", qPrintable(error));
        return 1;
    }

    QObject::connect(&app, &QCoreApplication::aboutToQuit, [] { storageQueue().drain(2000); });
    AppPaths::root();

    AppDelegate delegate(instance.service());
    // Before the panel's window is made.
    renderer.apply();
    delegate.applicationDidFinishLaunching();
    return app.exec();
}
