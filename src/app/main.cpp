#include "apppaths.h"
#include "bundledfont.h"
#include "floatingpanel.h"
#include "globalshortcutservice.h"
#include "logging.h"
#include "shortcutnames.h"
#include "shortcutstore.h"
#include "singleinstance.h"
#include "statusitem.h"
#include "storagequeue.h"
#include "svgiconprovider.h"

#include <QApplication>
#include <QDir>
#include <QQmlEngine>
#include <QSettings>
#include <QStandardPaths>
#include <QtQml/qqmlextensionplugin.h>

#include <cstdio>

Q_IMPORT_QML_PLUGIN(Velnora_ShellPlugin)

int main(int argc, char *argv[])
{
    QApplication app(argc, argv);
    QApplication::setApplicationName(QStringLiteral("Velnora"));
    QApplication::setOrganizationName(QStringLiteral("Velnora"));
    QApplication::setQuitOnLastWindowClosed(false);

    // A second start hands the toggle to the running instance and leaves.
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
    registerBundledFont();

    // The panel, the tray item and the hot key on their own, until the application delegate wires the
    // real start-up.
    QSettings defaults(QStandardPaths::writableLocation(QStandardPaths::GenericConfigLocation) +
                           QStringLiteral("/Velnora/Velnora.conf"),
                       QSettings::IniFormat);
    StatusItem status;
    QQmlEngine engine;
    engine.addImportPath(QStringLiteral("qrc:/qt/qml"));
    engine.addImageProvider(QStringLiteral("icon"), new SvgIconProvider);
    FloatingPanel panel(&defaults, &engine);

    ShortcutStore shortcutStore(&defaults);
    GlobalShortcutService shortcuts(&shortcutStore, GlobalHotKeyBackend::create());
    QObject::connect(&shortcuts, &GlobalShortcutService::grabFailed, [](const QString &name, const QString &message) {
        qCWarning(apiLogger, "Global shortcut %s is not available: %s", qPrintable(name), qPrintable(message));
    });
    panel.setInitialProperties({{QStringLiteral("panel"), QVariant::fromValue<QObject *>(&panel)},
                                {QStringLiteral("shortcutText"), shortcuts.displayText(ShortcutNames::togglePanel())}});
    panel.setSource(QUrl(QStringLiteral("qrc:/qml/PanelPlaceholder.qml")));

    const auto toggle = [&panel] {
        if (panel.isVisible())
            panel.dismiss();
        else
            panel.present();
    };
    shortcuts.onKeyUp(ShortcutNames::togglePanel(), &panel, toggle);
    QObject::connect(instance.service(), &AppBusService::toggleRequested, &panel, toggle);
    QObject::connect(instance.service(), &AppBusService::showRequested, &panel, [&panel] { panel.present(); });
    QObject::connect(&panel, &FloatingPanel::outsideClicked, &panel, &FloatingPanel::dismiss);
    QObject::connect(&status, &StatusItem::openRequested, &panel, toggle);
    QObject::connect(&status, &StatusItem::settingsRequested, &panel, [&panel] { panel.present(); });
    QObject::connect(&status, &StatusItem::quitRequested, &app, &QCoreApplication::quit);
    status.show();

    return app.exec();
}
