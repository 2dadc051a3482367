#include "globalhotkeybackend.h"
#include "globalshortcutservice.h"
#include "shortcutstore.h"

#include <QGuiApplication>
#include <QSettings>
#include <QSignalSpy>
#include <QStandardPaths>
#include <QTest>

// Sessions without a global grab (here: offscreen, like Wayland) report why instead of failing quietly.
class TestShortcutFallback : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void withoutAGlobalGrabTheNameReportsWhy()
    {
        QSettings settings(QStandardPaths::writableLocation(QStandardPaths::GenericConfigLocation)
                               + QStringLiteral("/Velnora/Velnora.conf"),
                           QSettings::IniFormat);
        ShortcutStore store(&settings);
        GlobalShortcutService service(&store, GlobalHotKeyBackend::create());
        QVERIFY(!service.isGlobalGrabAvailable());

        const ShortcutName name(QStringLiteral("togglePanel"),
                                KeyCombination{65, KeyCombination::Control | KeyCombination::Shift});
        QSignalSpy failed(&service, &GlobalShortcutService::grabFailed);
        service.onKeyUp(name, this, [] {});
        QCOMPARE(failed.count(), 1);
        QCOMPARE(failed.first().at(0).toString(), QStringLiteral("togglePanel"));
        QVERIFY(service.errorString(name).contains(QStringLiteral("velnora")));
        // The keymap cannot be asked here; the physical key still has its name.
        QCOMPARE(service.displayText(name), QStringLiteral("Ctrl+Shift+Space"));

        // Clearing the combination leaves nothing to report.
        store.setCombination(name, std::nullopt);
        QCOMPARE(service.errorString(name), QString());
        QCOMPARE(service.displayText(name), QString());
    }
};

QTEST_MAIN(TestShortcutFallback)
#include "tst_shortcutfallback.moc"
