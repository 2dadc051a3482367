/*
 * Drives the shortcut manager with synthetic key presses and checks which registered actions run.
 * Before each test, init() builds a fresh settings file, store and manager, registers the known
 * names except togglePanel with actions that append their raw value to one shared list, and
 * attaches a counting window. The tests then either call handle() and read its result, or send
 * events through the window and see whether its own handler was still reached. The store can be
 * changed between presses, since combinations are looked up at press time.
 */
#include "shortcutmanager.h"
#include "shortcutnames.h"
#include "shortcutstore.h"

#include <QGuiApplication>
#include <QKeyEvent>
#include <QSettings>
#include <QStandardPaths>
#include <QTest>
#include <QWindow>

#include <memory>

namespace {
// X11 keycodes (evdev keymap).
constexpr quint32 nKey = 57;
constexpr quint32 jKey = 44;
constexpr quint32 escapeKey = 9;
constexpr quint32 downKey = 116;

// Used both for the file init() deletes and for the QSettings opened right after, so the two must
// stay the same path. On Linux GenericConfigLocation follows XDG_CONFIG_HOME, so the environment
// decides which file that is.
QString settingsPath()
{
    return QStandardPaths::writableLocation(QStandardPaths::GenericConfigLocation)
        + QStringLiteral("/Velnora/Velnora.conf");
}

// Counts the key presses that reach it.
class KeyWindow : public QWindow {
public:
    int reached = 0;

protected:
    // Qt calls this only after the event filters have let the press through, so a press swallowed
    // on the way leaves the count unchanged.
    void keyPressEvent(QKeyEvent *) override
    {
        ++reached;
    }
};

// Sends a press of the N key to the window as the platform would; whether it got past the manager.
bool reaches(KeyWindow &window, Qt::KeyboardModifiers modifiers, bool autoRepeat = false)
{
    // The X11 keycode travels as the native scan code; the native virtual key and native modifiers
    // stay 0.
    QKeyEvent event(QEvent::KeyPress, Qt::Key_N, modifiers, nKey, 0, 0, QString(), autoRepeat);
    const int before = window.reached;
    // sendEvent() delivers before it returns, so the counter can be compared at once without
    // running an event loop.
    QCoreApplication::sendEvent(&window, &event);
    return window.reached > before;
}
}  // namespace

// The panel's shortcut manager against a window of its own, with the combinations of a store.
class TestShortcutManager : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void init()
    {
        // Removed before QSettings opens the path, so that a combination recorded by an earlier
        // test cannot replace a default in this one.
        QFile::remove(settingsPath());
        m_settings = std::make_unique<QSettings>(settingsPath(), QSettings::IniFormat);
        // The store works on the settings and the manager on the store through plain pointers, so
        // they are built in this order and cleanup() takes them down in reverse.
        m_store = std::make_unique<ShortcutStore>(m_settings.get());
        m_manager = std::make_unique<ShortcutManager>(m_store.get());
        m_fired.clear();
        m_streaming = false;
        for (const ShortcutName &name : ShortcutNames::all()) {
            // With no action registered for it, togglePanel can never show up in m_fired.
            if (name == ShortcutNames::togglePanel())
                continue;
            // Stays empty, meaning no condition, for every name but stopGeneration. That one
            // captures this and reads m_streaming when the key is pressed, so a test can flip the
            // flag after registration.
            ShortcutManager::Condition condition;
            if (name == ShortcutNames::stopGeneration())
                condition = [this] { return m_streaming; };
            // The raw value is copied into the action by the init capture, so the action does not
            // depend on the loop variable.
            m_manager->registerShortcut(name, condition, [this, raw = name.rawValue()] { m_fired << raw; });
        }
        m_window = std::make_unique<KeyWindow>();
        m_manager->attach(m_window.get());
    }

    void cleanup()
    {
        // The manager goes first, while the window it is attached to and the store it asks are
        // still alive; the settings go last because the store points at them.
        m_manager.reset();
        m_window.reset();
        m_store.reset();
        m_settings.reset();
    }

    // An empty last column means that no action may run and that handle() must return false.
    void aPressRunsTheNameWhoseCombinationItIs_data()
    {
        QTest::addColumn<quint32>("keyCode");
        QTest::addColumn<Qt::KeyboardModifiers>("modifiers");
        QTest::addColumn<int>("key");
        QTest::addColumn<QString>("fired");
        QTest::newRow("Ctrl+N") << nKey << Qt::KeyboardModifiers(Qt::ControlModifier) << int(Qt::Key_N)
                                << QStringLiteral("newChat");
        QTest::newRow("Ctrl+Shift+N is another name")
            << nKey << Qt::KeyboardModifiers(Qt::ControlModifier | Qt::ShiftModifier) << int(Qt::Key_N)
            << QStringLiteral("newTempChat");
        // The physical key counts, whatever the layout makes of it.
        QTest::newRow("the N key on another layout")
            << nKey << Qt::KeyboardModifiers(Qt::ControlModifier) << int(Qt::Key_B) << QStringLiteral("newChat");
        // Arrow keys come with the keypad flag.
        QTest::newRow("Ctrl+Shift+Down") << downKey
                                         << Qt::KeyboardModifiers(Qt::ControlModifier | Qt::ShiftModifier
                                                                  | Qt::KeypadModifier)
                                         << int(Qt::Key_Down) << QStringLiteral("cycleThreadNext");
        // Modifiers have to match exactly: Ctrl+N plus Alt is not taken as Ctrl+N. The keypad flag
        // in the row above is the exception that is ignored.
        QTest::newRow("Ctrl+Alt+N is none")
            << nKey << Qt::KeyboardModifiers(Qt::ControlModifier | Qt::AltModifier) << int(Qt::Key_N) << QString();
        QTest::newRow("N alone is none") << nKey << Qt::KeyboardModifiers() << int(Qt::Key_N) << QString();
        // Key and modifiers alone would spell Ctrl+N, but without a keycode there is no fallback
        // to the Qt key.
        QTest::newRow("no keycode is none")
            << quint32(0) << Qt::KeyboardModifiers(Qt::ControlModifier) << int(Qt::Key_N) << QString();
    }

    void aPressRunsTheNameWhoseCombinationItIs()
    {
        QFETCH(quint32, keyCode);
        QFETCH(Qt::KeyboardModifiers, modifiers);
        QFETCH(int, key);
        QFETCH(QString, fired);
        QKeyEvent event(QEvent::KeyPress, key, modifiers, keyCode, 0, 0);
        // The return value and the list are checked together: true goes with exactly one action,
        // false with none.
        QCOMPARE(m_manager->handle(m_window.get(), event), !fired.isEmpty());
        QCOMPARE(m_fired, fired.isEmpty() ? QStringList() : QStringList{fired});
    }

    // Through the window's events: a match is swallowed, anything else goes on.
    void theWindowsKeysAreServedWhileAttached()
    {
        KeyWindow other;
        // reaches() is false for a swallowed press. Ctrl+N is taken from the attached window, a
        // bare N passes, and the same Ctrl+N passes in a window that was not attached.
        QVERIFY(!reaches(*m_window, Qt::ControlModifier));
        QVERIFY(reaches(*m_window, Qt::NoModifier));
        QVERIFY(reaches(other, Qt::ControlModifier));
        QCOMPARE(m_fired, QStringList{QStringLiteral("newChat")});
        // Held down, it acts on every repeat.
        QVERIFY(!reaches(*m_window, Qt::ControlModifier, true));
        QCOMPARE(m_fired.size(), 2);

        m_manager->detach();
        // Detaching with nothing attached must do no harm.
        m_manager->detach();
        QVERIFY(reaches(*m_window, Qt::ControlModifier));
        QCOMPARE(m_fired.size(), 2);
        m_manager->attach(&other);
        // Attaching the same window twice must not serve a press twice: the next Ctrl+N takes the
        // list from 2 entries to 3, not to 4.
        m_manager->attach(&other);
        QVERIFY(!reaches(other, Qt::ControlModifier));
        QVERIFY(reaches(*m_window, Qt::ControlModifier));
        QCOMPARE(m_fired.size(), 3);
        // The local window ends with this test, while the manager lives until cleanup().
        m_manager->detach();
    }

    void aWindowThatIsGoneIsServedNoMore()
    {
        QKeyEvent ctrlN(QEvent::KeyPress, Qt::Key_N, Qt::ControlModifier, nKey, 0, 0);
        // Only the address outlives the window. The manager has dropped it by itself, as the null
        // attachedWindow() shows, so a press naming that address is refused and runs nothing.
        QWindow *window = m_window.get();
        m_window.reset();
        QCOMPARE(m_manager->attachedWindow(), nullptr);
        QVERIFY(!m_manager->handle(window, ctrlN));
        QVERIFY(m_fired.isEmpty());
    }

    void escapeStopsOnlyWhileAnAnswerStreams()
    {
        QKeyEvent escape(QEvent::KeyPress, Qt::Key_Escape, Qt::NoModifier, escapeKey, 0, 0);
        // With the condition false the press counts as unmatched, so Escape stays available to
        // whatever else the window does with it.
        QVERIFY(!m_manager->handle(m_window.get(), escape));
        m_streaming = true;
        QVERIFY(m_manager->handle(m_window.get(), escape));
        QCOMPARE(m_fired, QStringList{QStringLiteral("stopGeneration")});
    }

    // The combination is asked of the store at each press: a new one works at once, a cleared one never.
    void recordedAndClearedCombinationsApplyAtTheNextPress()
    {
        QKeyEvent ctrlN(QEvent::KeyPress, Qt::Key_N, Qt::ControlModifier, nKey, 0, 0);
        QKeyEvent ctrlShiftJ(QEvent::KeyPress, Qt::Key_J, Qt::ControlModifier | Qt::ShiftModifier, jKey, 0, 0);
        // The recorded combination replaces the default instead of joining it: Ctrl+N stops
        // working as soon as Ctrl+Shift+J starts.
        m_store->setCombination(ShortcutNames::newChat(),
                                KeyCombination{jKey, KeyCombination::Control | KeyCombination::Shift});
        QVERIFY(!m_manager->handle(m_window.get(), ctrlN));
        QVERIFY(m_manager->handle(m_window.get(), ctrlShiftJ));
        QCOMPARE(m_fired, QStringList{QStringLiteral("newChat")});

        // Clearing is not the same as resetting. After nullopt neither the recorded combination
        // nor the default fires; only reset() brings Ctrl+N back.
        m_store->setCombination(ShortcutNames::newChat(), std::nullopt);
        QVERIFY(!m_manager->handle(m_window.get(), ctrlShiftJ));
        QVERIFY(!m_manager->handle(m_window.get(), ctrlN));
        m_store->reset(ShortcutNames::newChat());
        QVERIFY(m_manager->handle(m_window.get(), ctrlN));
        // One entry comes from Ctrl+Shift+J and one from Ctrl+N after the reset; the three refused
        // presses added none.
        QCOMPARE(m_fired.size(), 2);
    }

    // Registering a name again replaces its action and its condition.
    void aSecondRegistrationReplacesTheFirst()
    {
        int second = 0;
        // Registered without a condition while m_streaming is still false. Escape being handled
        // therefore shows that the old condition went along with the old action.
        m_manager->registerShortcut(ShortcutNames::stopGeneration(), [&second] { ++second; });
        QKeyEvent escape(QEvent::KeyPress, Qt::Key_Escape, Qt::NoModifier, escapeKey, 0, 0);
        QVERIFY(m_manager->handle(m_window.get(), escape));
        QCOMPARE(second, 1);
        QVERIFY(m_fired.isEmpty());
    }

private:
    // Declared in order of dependency, so that without cleanup() the members would still be
    // destroyed before what they point at.
    std::unique_ptr<QSettings> m_settings;
    std::unique_ptr<ShortcutStore> m_store;
    std::unique_ptr<ShortcutManager> m_manager;
    std::unique_ptr<KeyWindow> m_window;
    // Raw values of the names whose actions ran, in the order of the presses.
    QStringList m_fired;
    bool m_streaming = false;
};

// QWindow needs a GUI application object, which this main creates before the tests run.
QTEST_MAIN(TestShortcutManager)
#include "tst_shortcutmanager.moc"
