/*
 * Drives the global shortcut service end to end on an X server: xdotool sends key events from a
 * process of its own, and the tests count the callbacks and signals that come back. Around each
 * test function and data row, init() builds settings, store and service anew and registers
 * togglePanel, and cleanup() takes them down. Events arrive asynchronously, so counts are polled
 * with a timeout, and that a chord stayed silent is shown by sending one that must fire after it.
 * The key names given to xdotool and the keycodes in the combinations must mean the same keys in
 * the server's keymap.
 */
#include "globalhotkeybackend.h"
#include "globalshortcutservice.h"
#include "shortcutnames.h"
#include "shortcutstore.h"

#include <QGuiApplication>
#include <QProcess>
#include <QSettings>
#include <QSignalSpy>
#include <QStandardPaths>
#include <QTest>

#include <xcb/xcb.h>

#include <cstdlib>
#include <memory>

namespace {
// X keycodes, not keysyms: bKey also goes unchanged to xcb_grab_key_checked(), which takes a
// keycode.
constexpr quint32 spaceKey = 65;
constexpr quint32 bKey = 56;
constexpr quint32 kKey = 45;
const ShortcutName togglePanel(QStringLiteral("togglePanel"),
                               KeyCombination{spaceKey, KeyCombination::Control | KeyCombination::Shift});

// Blocks until xdotool has exited, for at most 10 s. True means the events were sent, not that the
// service has handled them, so callers still have to wait for the effect.
bool xdotool(const QStringList &arguments)
{
    QProcess process;
    process.start(QStringLiteral("xdotool"), arguments);
    return process.waitForFinished(10000) && process.exitStatus() == QProcess::NormalExit && process.exitCode() == 0;
}
}  // namespace

// The real X11 grab on a private Xvfb, driven by xdotool.
class TestGlobalHotKey : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void initTestCase()
    {
        // A failure here makes Qt Test skip all the test functions, which would mean nothing
        // without X11 grabs.
        QCOMPARE(QGuiApplication::platformName(), QStringLiteral("xcb"));
    }

    void init()
    {
        // Removed before QSettings opens it, so that a combination written by an earlier test is
        // not read back in place of the default.
        QFile::remove(configPath());
        m_settings = std::make_unique<QSettings>(configPath(), QSettings::IniFormat);
        m_store = std::make_unique<ShortcutStore>(m_settings.get());
        // The service works on a raw pointer to the store, and the store on one to the settings,
        // hence the order of construction.
        m_service = std::make_unique<GlobalShortcutService>(m_store.get(), GlobalHotKeyBackend::create());
        QVERIFY(m_service->isGlobalGrabAvailable());
        m_keyUps = 0;
        m_service->onKeyUp(togglePanel, this, [this] { ++m_keyUps; });
        QCOMPARE(m_service->errorString(togglePanel), QString());
    }

    void cleanup()
    {
        // Users go before what they point to. Without these resets the next init() would replace
        // m_settings first, while the old store still pointed to it.
        m_service.reset();
        m_store.reset();
        m_settings.reset();
    }

    void firesOnceOnRelease_data()
    {
        // X11 counts Num Lock and Caps Lock as modifiers, and a grab matches only its exact
        // modifier set. The four rows are the four lock states in which the same chord has to
        // work.
        QTest::addColumn<QStringList>("locks");
        QTest::newRow("no lock") << QStringList();
        QTest::newRow("Num Lock on") << QStringList{QStringLiteral("Num_Lock")};
        QTest::newRow("Caps Lock on") << QStringList{QStringLiteral("Caps_Lock")};
        QTest::newRow("both on") << QStringList{QStringLiteral("Num_Lock"), QStringLiteral("Caps_Lock")};
    }
    void firesOnceOnRelease()
    {
        QFETCH(QStringList, locks);
        // A key press toggles a lock; the same presses at the end of the test switch it back for
        // the next row.
        for (const QString &lock : locks)
            QVERIFY(xdotool({QStringLiteral("key"), lock}));
        QSignalSpy downs(m_service.get(), &GlobalShortcutService::keyDown);

        QVERIFY(xdotool({QStringLiteral("keydown"), QStringLiteral("ctrl+shift+space")}));
        QTRY_COMPARE_WITH_TIMEOUT(downs.count(), 1, 5000);
        // The press has been seen by now, so a zero here shows that the callback waits for the
        // release.
        QCOMPARE(m_keyUps, 0);
        QVERIFY(xdotool({QStringLiteral("keyup"), QStringLiteral("ctrl+shift+space")}));
        QTRY_COMPARE_WITH_TIMEOUT(m_keyUps, 1, 5000);

        for (const QString &lock : locks)
            QVERIFY(xdotool({QStringLiteral("key"), lock}));
    }

    void otherChordsDoNotFire()
    {
        // The near misses: one modifier short (twice), Alt too many, and no modifier at all.
        QVERIFY(xdotool({QStringLiteral("key"), QStringLiteral("ctrl+space"), QStringLiteral("shift+space"),
                         QStringLiteral("ctrl+shift+alt+space"), QStringLiteral("space")}));
        // Events arrive in order: once the real chord is seen, the others were already judged.
        QVERIFY(xdotool({QStringLiteral("key"), QStringLiteral("ctrl+shift+space")}));
        QTRY_COMPARE_WITH_TIMEOUT(m_keyUps, 1, 5000);
        // Gives a surplus callback time to arrive; the polling above stops as soon as the count
        // reaches 1.
        QTest::qWait(50);
        QCOMPARE(m_keyUps, 1);
    }

    void holdingTheChordFiresOnce()
    {
        QSignalSpy downs(m_service.get(), &GlobalShortcutService::keyDown);
        QVERIFY(xdotool({QStringLiteral("keydown"), QStringLiteral("ctrl+shift+space")}));
        QTRY_COMPARE_WITH_TIMEOUT(downs.count(), 1, 5000);
        // Well past the server's auto-repeat delay (660 ms), so that repeats do arrive.
        QTest::qWait(1500);
        QVERIFY(xdotool({QStringLiteral("keyup"), QStringLiteral("ctrl+shift+space")}));
        // X11 by default repeats a held key as pairs of release and press, so this count stays at
        // 1 only if those pairs are taken as one hold.
        QTRY_COMPARE_WITH_TIMEOUT(m_keyUps, 1, 5000);
        // A second full stroke shows that the hold ended with the real release: one more key-up
        // and one more key-down, 2 of each.
        QVERIFY(xdotool({QStringLiteral("key"), QStringLiteral("ctrl+shift+space")}));
        QTRY_COMPARE_WITH_TIMEOUT(m_keyUps, 2, 5000);
        QCOMPARE(downs.count(), 2);
    }

    void aRecordedCombinationReplacesTheGrab()
    {
        // Only the store is told; the service has to notice the change and move its grab by
        // itself.
        m_store->setCombination(togglePanel, KeyCombination{kKey, KeyCombination::Control | KeyCombination::Alt});
        QCOMPARE(m_service->displayText(togglePanel), QStringLiteral("Ctrl+Alt+K"));
        // The old chord goes first, so if it were still grabbed the count would end at 2 instead
        // of 1.
        QVERIFY(xdotool({QStringLiteral("key"), QStringLiteral("ctrl+shift+space"), QStringLiteral("ctrl+alt+k")}));
        QTRY_COMPARE_WITH_TIMEOUT(m_keyUps, 1, 5000);
        QTest::qWait(50);
        QCOMPARE(m_keyUps, 1);

        // A cleared name never fires.
        m_store->setCombination(togglePanel, std::nullopt);
        // The probe is a chord that must fire, sent after the cleared one: when it has arrived,
        // Ctrl+Alt+K has already been passed over.
        const ShortcutName probe(QStringLiteral("probe"), KeyCombination{bKey, KeyCombination::Control});
        int probes = 0;
        m_service->onKeyUp(probe, this, [&probes] { ++probes; });
        QVERIFY(xdotool({QStringLiteral("key"), QStringLiteral("ctrl+alt+k"), QStringLiteral("ctrl+b")}));
        QTRY_COMPARE_WITH_TIMEOUT(probes, 1, 5000);
        QCOMPARE(m_keyUps, 1);
    }

    // The defaults are keycodes of physical keys: on a US layout they read as the keys they stand for.
    void theApplicationsDefaultsReadAsTheirKeys()
    {
        // The list follows the order of ShortcutNames::all(), so adding, removing or reordering a
        // name there means changing it here too.
        const QStringList expected{QStringLiteral("Ctrl+Shift+Space"), QStringLiteral("Ctrl+Shift+V"),
                                   QStringLiteral("Ctrl+N"),           QStringLiteral("Ctrl+Shift+N"),
                                   QStringLiteral("Ctrl+R"),           QStringLiteral("Esc"),
                                   QStringLiteral("Ctrl+Shift+Down"),  QStringLiteral("Ctrl+Shift+Up"),
                                   QStringLiteral("Ctrl+K"),           QStringLiteral("Ctrl+W"),
                                   QStringLiteral("Ctrl+Shift+C"),     QStringLiteral("Ctrl+Shift+S"),
                                   QStringLiteral("Ctrl+I"),           QStringLiteral("Ctrl+P"),
                                   QStringLiteral("Ctrl+Shift+T"),     QStringLiteral("Ctrl+/")};
        QStringList shown;
        for (const ShortcutName &name : ShortcutNames::all())
            shown << m_service->displayText(name);
        QCOMPARE(shown, expected);
    }

    void aChordTakenByAnotherClientIsReported()
    {
        // Another X client holds Ctrl+Alt+B.
        xcb_connection_t *other = xcb_connect(nullptr, nullptr);
        QVERIFY(!xcb_connection_has_error(other));
        const xcb_window_t root = xcb_setup_roots_iterator(xcb_get_setup(other)).data->root;
        // The checked request is waited for, so the other client's grab is in place before the
        // service tries the same chord.
        xcb_generic_error_t *error
            = xcb_request_check(other,
                                xcb_grab_key_checked(other, 1, root, XCB_MOD_MASK_CONTROL | XCB_MOD_MASK_1, bKey,
                                                     XCB_GRAB_MODE_ASYNC, XCB_GRAB_MODE_ASYNC));
        QVERIFY(!error);

        const ShortcutName taken(QStringLiteral("taken"),
                                 KeyCombination{bKey, KeyCombination::Control | KeyCombination::Alt});
        QSignalSpy failed(m_service.get(), &GlobalShortcutService::grabFailed);
        m_service->onKeyUp(taken, this, [] {});
        // Compared without waiting: a refused grab has to be reported before onKeyUp() returns.
        QCOMPARE(failed.count(), 1);
        QCOMPARE(failed.first().at(0).toString(), QStringLiteral("taken"));
        QCOMPARE(failed.first().at(1).toString(), QStringLiteral("Ctrl+Alt+B is already used by another application."));
        QCOMPARE(m_service->errorString(taken), failed.first().at(1).toString());

        // Once the other client lets go, recording the combination again takes it.
        xcb_disconnect(other);
        // The server drops the other client's grabs when it notices the disconnect.
        for (int attempt = 0; attempt < 50 && !m_service->errorString(taken).isEmpty(); ++attempt) {
            // The first attempt only runs the event loop, the other 49 wait 100 ms each, so the
            // loop gives up after about 4.9 s. Setting the same combination again must retry the
            // grab, not be skipped as unchanged.
            QTest::qWait(attempt ? 100 : 0);
            m_store->setCombination(taken, KeyCombination{bKey, KeyCombination::Control | KeyCombination::Alt});
        }
        QCOMPARE(m_service->errorString(taken), QString());
        int fired = 0;
        m_service->onKeyUp(taken, this, [&fired] { ++fired; });
        QVERIFY(xdotool({QStringLiteral("key"), QStringLiteral("ctrl+alt+b")}));
        QTRY_COMPARE_WITH_TIMEOUT(fired, 1, 5000);
    }

private:
    static QString configPath()
    {
        // On Linux this follows XDG_CONFIG_HOME, and init() deletes the file found there before
        // every test.
        return QStandardPaths::writableLocation(QStandardPaths::GenericConfigLocation)
            + QStringLiteral("/Velnora/Velnora.conf");
    }

    // Declared in order of dependency, since members are destroyed in reverse.
    std::unique_ptr<QSettings> m_settings;
    std::unique_ptr<ShortcutStore> m_store;
    std::unique_ptr<GlobalShortcutService> m_service;
    int m_keyUps = 0;
};

QTEST_MAIN(TestGlobalHotKey)
#include "tst_globalhotkey.moc"
