#include "appdelegate.h"
#include "commandbarviewmodel.h"
#include "floatingpanel.h"
#include "floatingpanelcontroller.h"
#include "onboardingviewmodel.h"
#include "panelrouter.h"
#include "quickitems.h"
#include "threadstore.h"
#include "userdefaults.h"

#include <QDir>
#include <QImage>
#include <QKeyEvent>
#include <QProcess>
#include <QQuickItem>
#include <QTest>
#include <QtQuickTest/quicktest.h>

#include <memory>

namespace {
bool press(const QString &keys)
{
    return QProcess::execute(QStringLiteral("xdotool"), {QStringLiteral("key"), keys}) == 0;
}

// The clipboard as another application reads it. The program owns it, so its events go on while
// xclip asks it for the text.
QByteArray clipboard(const QString &type)
{
    QProcess xclip;
    xclip.start(
        QStringLiteral("xclip"),
        {QStringLiteral("-o"), QStringLiteral("-selection"), QStringLiteral("clipboard"), QStringLiteral("-t"), type});
    const bool finished = QTest::qWaitFor([&xclip] { return xclip.state() == QProcess::NotRunning; }, 10000);
    if (!finished) {
        xclip.kill();
        xclip.waitForFinished(1000);
    }
    return finished && xclip.exitCode() == 0 ? xclip.readAllStandardOutput() : QByteArray();
}

// X11 keycodes (evdev keymap) of keys whose arrival the test waits for.
constexpr quint32 nKey = 57;
constexpr quint32 slashKey = 61;
constexpr quint32 spaceKey = 65;

// The keycodes of the key presses the panel received, seen before any filter can take them.
class KeyLog : public QObject {
public:
    const QWindow *window = nullptr;
    QList<quint32> pressed;

protected:
    bool eventFilter(QObject *watched, QEvent *event) override
    {
        if (event->type() == QEvent::KeyPress && watched == window)
            pressed.append(static_cast<QKeyEvent *>(event)->nativeScanCode());
        return false;
    }
};

StoredMessage message(StoredMessage::Role role, const QString &text)
{
    return StoredMessage::make(role, text);
}
}  // namespace

// The panel's shortcuts in the application as it starts, pressed on the keyboard of a private
// desktop: each goes through the panel's shortcut manager by its physical key; the cheat sheet
// lists the combinations, and the Shortcuts page records new ones that work at once.
class TestPanelShortcuts : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void initTestCase()
    {
        QCOMPARE(QGuiApplication::platformName(), QStringLiteral("xcb"));
        QDir().mkpath(QStringLiteral(VELNORA_SHOT_DIR));
        UserDefaults &defaults = UserDefaults::standard();
        defaults.setBoolean(OnboardingViewModel::completedKey, true);
        m_delegate = std::make_unique<AppDelegate>(nullptr);
        m_delegate->applicationDidFinishLaunching();
        QVERIFY(m_delegate->panelController());
        // Installed last, the log sees each key before the application's own filters.
        m_keys.window = &panel();
        qApp->installEventFilter(&m_keys);
        // Two answered chats, the newer first in the list.
        for (int i = 0; i < 2; ++i) {
            ChatThread chat = ChatThread::make();
            chat.messages = {message(StoredMessage::Role::User, QStringLiteral("Question %1").arg(i)),
                             message(StoredMessage::Role::Assistant, QStringLiteral("**Answer** %1").arg(i))};
            chat.updatedAt = QDateTime::currentDateTimeUtc().addSecs(-60 * i);
            m_delegate->threadStore().save(chat);
        }
        QCOMPARE(threads().index().size(), 2);
    }

    void cleanupTestCase()
    {
        qApp->removeEventFilter(&m_keys);
        m_delegate.reset();
    }

    void cleanup()
    {
        controller().router().setScreen(PanelScreen::Chat);
        controller().hide();
        QTRY_VERIFY(!panel().isVisible());
        // Shown again at once, the panel could lose the keyboard to the window manager's answer to
        // its hiding.
        QTRY_VERIFY_WITH_TIMEOUT(!panel().isActive(), 10000);
    }

    void theChatsShortcutsActThroughTheManager()
    {
        QVERIFY(openChat());
        CommandBarViewModel &vm = controller().viewModel();
        const QList<ThreadIndexEntry> index = threads().index();

        QVERIFY(press(QStringLiteral("ctrl+1")));
        QTRY_COMPARE(activeId(), index.at(0).id);
        QTRY_COMPARE(vm.state(), BarState::done());
        QVERIFY(press(QStringLiteral("ctrl+shift+c")));
        QTRY_COMPARE(clipboard(QStringLiteral("UTF8_STRING")), QByteArray("Answer 0"));
        QVERIFY(clipboard(QStringLiteral("text/html")).contains("<strong>Answer</strong>"));

        QVERIFY(press(QStringLiteral("ctrl+shift+Down")));
        QTRY_COMPARE(activeId(), index.at(1).id);
        QVERIFY(press(QStringLiteral("ctrl+shift+Up")));
        QTRY_COMPARE(activeId(), index.at(0).id);

        QVERIFY(press(QStringLiteral("ctrl+n")));
        QTRY_VERIFY(activeId() != index.at(0).id && threads().activeThread()->messages.isEmpty());
        QVERIFY(!threads().activeThread()->isTemporary);
        QVERIFY(press(QStringLiteral("ctrl+shift+n")));
        QTRY_VERIFY(threads().activeThread()->isTemporary);

        QVERIFY(press(QStringLiteral("ctrl+k")));
        QTRY_VERIFY(vm.showSwitcher());
        QVERIFY(press(QStringLiteral("ctrl+k")));
        QTRY_VERIFY(!vm.showSwitcher());
        QVERIFY(press(QStringLiteral("ctrl+p")));
        QTRY_VERIFY(vm.isPinned());
        QVERIFY(press(QStringLiteral("ctrl+shift+t")));
        QTRY_VERIFY(vm.showThreads());
        // Nothing was typed into the question meanwhile.
        QVERIFY(vm.inputText().isEmpty());

        QVERIFY(press(QStringLiteral("ctrl+w")));
        QTRY_VERIFY(!panel().isVisible());
    }

    void theCheatSheetShowsTheCurrentCombinations()
    {
        QVERIFY(openChat());
        QVERIFY(press(QStringLiteral("ctrl+slash")));
        QTRY_VERIFY(controller().viewModel().showCheatSheet());
        QTRY_VERIFY(item("cheatSheet"));
        QCOMPARE(keysShown("New chat"), QStringLiteral("Ctrl+N"));
        QCOMPARE(keysShown("Toggle panel"), QStringLiteral("Ctrl+Shift+Space"));
        QCOMPARE(keysShown("Stop generation"), QStringLiteral("Esc"));
        QCOMPARE(keysShown("Open recent chat 1 to 9"), QStringLiteral("Ctrl+1 … Ctrl+9"));
        QCOMPARE(cheatSheetLines(panel().rootObject()), 18);
        shoot("shortcuts-cheatsheet");
        // Escape closes it and leaves the panel open.
        QVERIFY(press(QStringLiteral("Escape")));
        QTRY_VERIFY(!controller().viewModel().showCheatSheet());
        QVERIFY(panel().isVisible());
    }

    // Recorded on the Shortcuts page, a combination works from the next key press on; the keys of
    // the panel's shortcuts do nothing on the settings.
    void aCombinationRecordedOnTheShortcutsPageWorksAtOnce()
    {
        QVERIFY(openChat());
        const QUuid before = activeId();
        controller().router().setSettingsSection(SettingsSection::Shortcuts);
        controller().router().setScreen(PanelScreen::Settings);
        QTRY_VERIFY(item("recorder.newChat"));
        QTRY_COMPARE(controller().screen(), PanelScreen::Settings);
        QTRY_VERIFY(panel().isActive());
        shoot("settings-shortcuts");
        QVERIFY(pressReaching(QStringLiteral("ctrl+n"), nKey));
        QCOMPARE(activeId(), before);

        QVERIFY(click(item("recorder.newChat")));
        QTRY_VERIFY(hasFocus("recorder.newChat"));
        QVERIFY(press(QStringLiteral("ctrl+shift+j")));
        QTRY_COMPARE(keysOnPage("recorder.newChat"), QStringLiteral("Ctrl+Shift+J"));
        QTRY_COMPARE(recordedKey("recorder.newChat"), 0);

        // The toggle, while it is being recorded, is not grabbed: its old keys are taken as new.
        QVERIFY(click(item("recorder.togglePanel")));
        QTRY_VERIFY(hasFocus("recorder.togglePanel"));
        // Held past the key repeat: the toggle, grabbed again only once the keys are up, does not fire.
        QVERIFY(QProcess::execute(QStringLiteral("sh"),
                                  {QStringLiteral("-c"),
                                   QStringLiteral("xdotool keydown ctrl+shift+space; sleep 1; "
                                                  "xdotool keyup space shift ctrl")})
                == 0);
        QTRY_COMPARE(keysOnPage("recorder.togglePanel"), QStringLiteral("Ctrl+Shift+Space"));
        // Recording ends, and the grabs come back, once the keys are up.
        QTRY_COMPARE(recordedKey("recorder.togglePanel"), 0);
        QVERIFY(panel().isVisible());
        QVERIFY(click(item("recorder.togglePanel")));
        QVERIFY(press(QStringLiteral("ctrl+alt+v")));
        QTRY_COMPARE(keysOnPage("recorder.togglePanel"), QStringLiteral("Ctrl+Alt+V"));
        QTRY_COMPARE(recordedKey("recorder.togglePanel"), 0);

        QVERIFY(click(item("clear.cheatSheet")));
        QTRY_COMPARE(keysOnPage("recorder.cheatSheet"), QStringLiteral("—"));

        QVERIFY(press(QStringLiteral("Escape")));
        QTRY_COMPARE(controller().screen(), PanelScreen::Chat);
        QTRY_VERIFY(panel().isActive());
        QVERIFY(pressReaching(QStringLiteral("ctrl+n"), nKey));
        QCOMPARE(activeId(), before);
        QVERIFY(press(QStringLiteral("ctrl+shift+j")));
        QTRY_VERIFY(activeId() != before);
        QVERIFY(pressReaching(QStringLiteral("ctrl+slash"), slashKey));
        QVERIFY(!controller().viewModel().showCheatSheet());

        // The new toggle hides the panel; the old one is no longer grabbed, so the panel gets it.
        QVERIFY(pressReaching(QStringLiteral("ctrl+shift+space"), spaceKey));
        QVERIFY(panel().isVisible());
        QVERIFY(press(QStringLiteral("ctrl+alt+v")));
        QTRY_VERIFY(!panel().isVisible());
    }

private:
    FloatingPanelController &controller() const
    {
        return *m_delegate->panelController();
    }
    FloatingPanel &panel() const
    {
        return controller().panel();
    }
    ThreadStore &threads() const
    {
        return m_delegate->threadStore();
    }
    QUuid activeId() const
    {
        return threads().activeThread() ? threads().activeThread()->id : QUuid();
    }

    bool openChat()
    {
        controller().toggle();
        return QTest::qWaitForWindowExposed(&panel(), 15000)
            && QTest::qWaitFor([this] { return controller().screen() == PanelScreen::Chat && panel().isActive(); },
                               15000);
    }

    // Presses the keys and waits until the panel has had the key press: whatever it was going to
    // do has been done by then.
    bool pressReaching(const QString &keys, quint32 keyCode)
    {
        const qsizetype before = m_keys.pressed.count(keyCode);
        return press(keys) && QTest::qWaitFor([&] { return m_keys.pressed.count(keyCode) > before; }, 10000);
    }

    QQuickItem *item(const char *name) const
    {
        return findItem(panel().rootObject(), QLatin1String(name));
    }
    // The key cap's text on the cheat sheet's line with that label.
    QString keysShown(const char *label) const
    {
        QQuickItem *line = item(QByteArray("cheatSheetLine.") + label);
        QQuickItem *cap = line ? findItem(line, QLatin1String("keyCap")) : nullptr;
        return cap ? cap->property("label").toString() : QStringLiteral("(no line)");
    }
    // The key a recorder has just taken, until it is up; -1 without the recorder.
    int recordedKey(const char *recorder) const
    {
        const QQuickItem *field = item(recorder);
        return field ? field->property("recordedKey").toInt() : -1;
    }
    bool hasFocus(const char *recorder) const
    {
        const QQuickItem *field = item(recorder);
        return field && field->hasActiveFocus();
    }
    // The key cap's text in a recorder of the Shortcuts page.
    QString keysOnPage(const char *recorder) const
    {
        QQuickItem *field = item(recorder);
        const QObject *face = field ? field->property("contentItem").value<QObject *>() : nullptr;
        return face ? face->property("keys").toString() : QStringLiteral("(no recorder)");
    }
    // Scrolls the page that holds the item until the item is in sight.
    void reveal(QQuickItem *target)
    {
        for (QQuickItem *page = target->parentItem(); page; page = page->parentItem()) {
            const QVariant contentY = page->property("contentY");
            if (!contentY.isValid())
                continue;
            const qreal top = target->mapToItem(page, QPointF()).y();
            if (top < 0 || top + target->height() > page->height())
                page->setProperty("contentY", contentY.toReal() + top - page->height() / 2);
            return;
        }
    }
    bool click(QQuickItem *target)
    {
        if (!target)
            return false;
        reveal(target);
        if (!QQuickTest::qWaitForPolish(&panel()))
            return false;
        QTest::mouseClick(&panel(), Qt::LeftButton, {},
                          target->mapToScene(QPointF(target->width() / 2, target->height() / 2)).toPoint());
        return true;
    }
    void shoot(const char *name)
    {
        const QImage shot = settledPicture(panel());
        QVERIFY(!shot.isNull());
        QVERIFY(shot.save(QStringLiteral(VELNORA_SHOT_DIR "/%1.png").arg(QLatin1String(name))));
    }
    // The lines of the cheat sheet.
    int cheatSheetLines(QQuickItem *from) const
    {
        int count = from->objectName().startsWith(QLatin1String("cheatSheetLine.")) ? 1 : 0;
        const QList<QQuickItem *> children = from->childItems();
        for (QQuickItem *child : children)
            count += cheatSheetLines(child);
        return count;
    }

    KeyLog m_keys;
    std::unique_ptr<AppDelegate> m_delegate;
};

QTEST_MAIN(TestPanelShortcuts)
#include "tst_panelshortcuts.moc"
