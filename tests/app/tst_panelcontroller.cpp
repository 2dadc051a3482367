/*
 * Drives a real FloatingPanelController and its window through shows, hides, keys, clicks and
 * drags, and checks the window, the view model, the router and the stored defaults afterwards. One
 * controller, built in initTestCase() over one set of stores and a scripted service, serves all
 * the test functions, so saved chats and defaults carry over from one to the next. Qt Test runs
 * the functions in the order of their declaration, and some rely on it. Between them cleanup()
 * hides the panel and waits for the chat screen. What passes through the window system is polled
 * for or given a fixed wait.
 */
#include "appcastfixture.h"
#include "bundledfont.h"
#include "commandbarviewmodel.h"
#include "fakehttpserver.h"
#include "floatingpanel.h"
#include "floatingpanelcontroller.h"
#include "nullselectioncapture.h"
#include "onboardingviewmodel.h"
#include "panelgeometry.h"
#include "panelrouter.h"
#include "panelstores.h"
#include "quickitems.h"
#include "scriptedaiservice.h"
#include "testdata.h"
#include "updatechecker.h"
#include "userdefaults.h"
#include "voicerecorder.h"
#include "wavfilecapture.h"

#include <QApplication>
#include <QDir>
#include <QProcess>
#include <QQuickItem>
#include <QScopeGuard>
#include <QScreen>
#include <QTest>
#include <QWindow>

#include <algorithm>
#include <memory>

namespace {
// Blocks until the tool exits. A tool that cannot be started or crashes gives a negative code, so
// that counts as failure too. Its input goes through the X server and the window manager, while
// QTest's key and mouse calls hand events to the window inside this process.
bool xdotool(const QStringList &arguments)
{
    return QProcess::execute(QStringLiteral("xdotool"), arguments) == 0;
}

// A whole reply in one piece. It has to be enqueued on m_service before the question is sent.
ScriptedReply answer(const QString &text)
{
    return ScriptedReply().text(text).turnComplete();
}

// The application in front has `selected` selected, and nothing to copy or paste into.
class ScriptedSelection : public NullSelectionCapture {
public:
    // Read anew at each capture, so a test sets it before it opens the panel. Empty stands for no
    // selection.
    QString selected;

    // The future is already finished when it is returned. The selection test relies on that: it
    // reads the context straight after toggle(), without polling.
    QFuture<Reading> selectedTextViaAccessibility() override
    {
        return QtFuture::makeReadyFuture(
            Reading{selected, selected.isEmpty() ? Source::None : Source::Primary, 0, false});
    }
};
}  // namespace

// The panel controller over real stores in the test's own home, with a scripted backend, on a
// private desktop with openbox and a compositor.
class TestPanelController : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void initTestCase()
    {
        // The tests call xdotool, xprop and setxkbmap, which need an X server; on another platform
        // plugin the run ends here.
        QCOMPARE(QGuiApplication::platformName(), QStringLiteral("xcb"));
        QDir().mkpath(QStringLiteral(VELNORA_SHOT_DIR));
        registerBundledFont();
        m_defaults = &UserDefaults::standard();
        m_stores = std::make_unique<PanelStores>(*m_defaults);
        m_service = std::make_shared<ScriptedAIService>();
        CommandBarServices services;
        // The factory holds its own reference and hands out the same service on each call, so
        // replies queued through m_service reach the controller's requests.
        const std::shared_ptr<ScriptedAIService> backend = m_service;
        services.makeService = [backend] { return backend; };
        // Dictation hears the spoken sentence, then a quiet room; the updater reads the feed a
        // test names.
        m_updates = std::make_unique<UpdateChecker>(QStringLiteral("0.1.0"), [this] { return m_feed; });
        // The desktop gets a plain pointer to the updater. m_updates keeps the ownership, so it is
        // made before the controller and released after it.
        PanelDesktop desktop;
        desktop.updates = m_updates.get();
        desktop.dictation.makeCapture = [] {
            return std::make_unique<WavFileCapture>(TestData::path(QStringLiteral("speech/question.wav")), 64, true);
        };
        // A fixed locale, so that the dictation of the English sample does not depend on the
        // machine's settings.
        desktop.dictation.locale = QLocale(QLocale::English, QLocale::UnitedStates);
        m_controller = std::make_unique<FloatingPanelController>(m_stores->stores(), *m_defaults, std::move(services),
                                                                 std::move(desktop));
        // The controller is given the address of a member, so a test changes what is selected just
        // by setting m_selection.selected.
        m_controller->setSelectionCapture(&m_selection);
        // item() and bubbleTexts() search below this object. A failure here makes Qt Test skip the
        // test functions.
        QVERIFY(m_controller->panel().rootObject());
    }

    void cleanupTestCase()
    {
        // The controller goes first, as its desktop was given a plain pointer to the updater.
        m_controller.reset();
        m_updates.reset();
    }

    // Qt Test calls this after each test function and each data row, failed ones included, so the
    // panel may still be open, pinned or on the settings here.
    void cleanup()
    {
        // Back to a hidden, unpinned chat with nothing captured.
        m_selection.selected.clear();
        m_controller->viewModel().setIsPinned(false);
        // The window manager is given the time a person would: a panel shown and hidden again
        // within the same instant may be left unmapped by it.
        if (panel().isVisible())
            QVERIFY2(QTest::qWaitForWindowExposed(&panel(), 15000), qPrintable(describe()));
        // Hiding the settings also turns the router back to the chat.
        m_controller->hide();
        QTRY_VERIFY(!panel().isVisible());
        // isVisible() is Qt's own record of the request, while isExposed() follows what the window
        // system reports. Waiting for both keeps a late unmap out of the next test.
        QTRY_VERIFY(!panel().isExposed());
        QCOMPARE(m_controller->router().screen(), PanelScreen::Chat);
        // The router's screen is the one asked for; the controller's may follow a moment later, so
        // it is polled.
        QTRY_COMPARE(m_controller->screen(), PanelScreen::Chat);
    }

    // Runs first: the defaults are fresh, so this is a first run.
    void theOnboardingStaysUntilItIsFinished()
    {
        m_controller->showOnboardingIfNeeded();
        QVERIFY2(QTest::qWaitForWindowExposed(&panel(), 15000), qPrintable(describe()));
        QTRY_COMPARE(m_controller->screen(), PanelScreen::Onboarding);
        QTRY_COMPARE(panel().geometry().size(), QSize(520, 560));
        // The onboarding is an ordinary window that others may cover. The hint comes with the
        // chat, as checked further down.
        QVERIFY(!(panel().flags() & Qt::WindowStaysOnTopHint));

        // Neither hiding, the toggle nor Escape close it.
        m_controller->hide();
        m_controller->toggle();
        QTest::keyClick(&panel(), Qt::Key_Escape);
        // That something does not happen cannot be polled for: the pause gives a late hide the
        // time to show itself before the check.
        QTest::qWait(100);
        QVERIFY(panel().isVisible());
        QCOMPARE(m_controller->screen(), PanelScreen::Onboarding);
        // Opening the chat with a text brings the onboarding forward instead.
        m_controller->showWithInput(QStringLiteral("draft"));
        // The draft is dropped, not kept for the chat that follows.
        QVERIFY(m_controller->viewModel().inputText().isEmpty());
        QTest::qWait(300);
        QVERIFY(panel().grabWindow().save(QStringLiteral(VELNORA_SHOT_DIR "/panel-onboarding.png")));

        // Its end completes it, and the panel turns to the chat.
        QVERIFY(item("getStarted"));
        // Ends the onboarding through its view model, without walking the steps. The router then
        // lets go of the object, so no pointer to it may be kept past this call.
        m_controller->router().onboarding()->finish();
        QTRY_VERIFY(OnboardingViewModel::isCompleted(*m_defaults));
        QCOMPARE(m_controller->router().onboarding(), nullptr);
        QTRY_COMPARE(m_controller->screen(), PanelScreen::Chat);
        QTRY_COMPARE(panel().geometry().size(), QSize(580, 520));
        QVERIFY(panel().flags() & Qt::WindowStaysOnTopHint);

        // From now on nothing is shown unasked.
        m_controller->hide();
        QTRY_VERIFY(!panel().isVisible());
        // The completion is in the defaults now, so this second call must do nothing, unlike the
        // same call at the top of this test.
        m_controller->showOnboardingIfNeeded();
        QTest::qWait(200);
        QVERIFY(!panel().isVisible());
    }

    // Window, controller and view model each have their own idea of being visible; the test checks
    // that the three agree after showing and after hiding.
    void theToggleShowsAndHidesTheChat()
    {
        m_controller->toggle();
        QVERIFY2(QTest::qWaitForWindowExposed(&panel(), 15000), qPrintable(describe()));
        QVERIFY(m_controller->isVisible());
        QVERIFY(m_controller->viewModel().isPanelVisible());
        const QRect available = panel().screen()->availableGeometry();
        // The expected place is computed from the chat's default size and the screen's work area,
        // so it holds for any screen size. It is polled because the window manager moves the
        // window in its own time.
        QTRY_COMPARE(panel().geometry(), PanelGeometry::positioned(QSize(580, 520), available));
        QTRY_VERIFY(panel().isActive());
        // The question field has the keyboard.
        QQuickItem *input = item("inputEditor");
        QVERIFY(input);
        // Keyboard focus inside the scene counts only once the window itself is active, which is
        // why isActive() is awaited first.
        QTRY_VERIFY(input->hasActiveFocus());

        m_controller->toggle();
        QTRY_VERIFY(!panel().isVisible());
        QVERIFY(!m_controller->isVisible());
        QVERIFY(!m_controller->viewModel().isPanelVisible());
    }

    // A starter prompt from the settings replaces the input and shows the chat; an empty one is
    // ignored.
    void aStarterPromptFillsTheInput()
    {
        // The typed text is a marker: if it survives the empty prompt, that prompt neither cleared
        // nor replaced the input.
        m_controller->viewModel().setInputText(QStringLiteral("typed"));
        m_controller->fillChatInput(QString());
        QTest::qWait(100);
        QVERIFY(!m_controller->isVisible());
        QCOMPARE(m_controller->viewModel().inputText(), QStringLiteral("typed"));
        // The router is left on the settings while the panel is hidden, so the call has to change
        // the screen as well as show the window.
        m_controller->router().setScreen(PanelScreen::Settings);
        m_controller->fillChatInput(QStringLiteral("Which Sales Invoices are overdue?"));
        QVERIFY2(QTest::qWaitForWindowExposed(&panel(), 15000), qPrintable(describe()));
        QCOMPARE(m_controller->viewModel().inputText(), QStringLiteral("Which Sales Invoices are overdue?"));
        QTRY_COMPARE(m_controller->screen(), PanelScreen::Chat);
        // cleanup() leaves the input text alone. Without this line the next test's typed question
        // would be added to the prompt.
        m_controller->viewModel().setInputText(QString());
    }

    // The question goes in key by key, so this covers the way from the window's key events through
    // the input field to the service and back into the transcript.
    void aQuestionTypedInThePanelIsAnswered()
    {
        m_service->enqueue(answer(QStringLiteral("Paris is the capital.")));
        m_controller->toggle();
        QVERIFY2(QTest::qWaitForWindowExposed(&panel(), 15000), qPrintable(describe()));
        QTRY_VERIFY(item("inputEditor")->hasActiveFocus());
        for (const QChar c : QStringLiteral("Capital of France?"))
            QTest::keyClick(&panel(), c.toLatin1());
        QCOMPARE(m_controller->viewModel().inputText(), QStringLiteral("Capital of France?"));
        QTest::keyClick(&panel(), Qt::Key_Return);
        QTRY_COMPARE(m_controller->viewModel().state().kind(), BarState::Kind::Done);
        // Sending empties the input, so the question is now found only in the transcript.
        QVERIFY(m_controller->viewModel().inputText().isEmpty());
        QTest::qWait(200);
        QVERIFY(panel().grabWindow().save(QStringLiteral(VELNORA_SHOT_DIR "/panel-chat.png")));
        // The list must match exactly. This test starts no new chat of its own, so it counts on no
        // earlier test having sent a message.
        QTRY_COMPARE(bubbleTexts(),
                     (QStringList{QStringLiteral("Capital of France?"), QStringLiteral("Paris is the capital.")}));
    }

    void aSelectionBecomesTheContextAndNoSelectionClearsOnlyTheContext()
    {
        CommandBarViewModel &vm = m_controller->viewModel();
        // Leaves the conversation of the test before, whose Done state would otherwise hide the
        // change to a context state.
        vm.startNewChat(false);
        m_selection.selected = QStringLiteral("selected words");
        m_controller->toggle();
        QCOMPARE(vm.contextText(), std::optional<QString>(QStringLiteral("selected words")));
        QCOMPARE(vm.state(), BarState::withContext(QStringLiteral("selected words")));
        // The view model was checked at once above; the chip is drawn from it and may appear
        // later, so it is polled.
        QTRY_VERIFY(item("contextChip")->isVisible());
        QCOMPARE(item("contextText")->property("text").toString(), QStringLiteral("selected words"));
        m_controller->toggle();
        QTRY_VERIFY(!panel().isVisible());

        // Reopened without a selection: the context goes, an empty bar stays empty.
        m_selection.selected.clear();
        m_controller->toggle();
        QCOMPARE(vm.contextText(), std::nullopt);
        QCOMPARE(vm.state().kind(), BarState::Kind::Empty);
        m_controller->toggle();
        QTRY_VERIFY(!panel().isVisible());

        // A finished answer keeps its state when the panel opens again without a selection.
        m_service->enqueue(answer(QStringLiteral("Done.")));
        vm.send(QStringLiteral("Say done"), {}, CommandBarViewModel::QueryMode::normal);
        QTRY_COMPARE(vm.state().kind(), BarState::Kind::Done);
        // A context from elsewhere, set while the panel is hidden. Opening without a selection
        // must remove it and still leave the Done state of the answer alone.
        vm.setContext(QStringLiteral("left over"));
        m_controller->toggle();
        QCOMPARE(vm.contextText(), std::nullopt);
        QCOMPARE(vm.state().kind(), BarState::Kind::Done);
    }

    void hidingWhileAnsweringLetsTheAnswerGoOn()
    {
        CommandBarViewModel &vm = m_controller->viewModel();
        vm.startNewChat(false);
        m_controller->toggle();
        QVERIFY2(QTest::qWaitForWindowExposed(&panel(), 15000), qPrintable(describe()));
        // The reply stops after "Half" until release() is called, which keeps the answer
        // unfinished for as long as the test needs.
        m_service->enqueue(
            ScriptedReply().text(QStringLiteral("Half")).hold().text(QStringLiteral(" and whole.")).turnComplete());
        vm.send(QStringLiteral("Long one"), {}, CommandBarViewModel::QueryMode::normal);
        // Waits until the service has reached the hold. Hiding earlier could come before the
        // answer has begun.
        QTRY_COMPARE(m_service->holdingCount(), 1);
        vm.setIsPinned(true);

        m_controller->hide();
        QTRY_VERIFY(!panel().isVisible());
        QVERIFY(vm.isStreaming());
        QVERIFY(vm.isInBackground());
        // Hiding takes the pin away even while an answer is running.
        QVERIFY(!vm.isPinned());
        // Reopened while it streams: it is still loading.
        m_controller->toggle();
        QCOMPARE(vm.state().kind(), BarState::Kind::Loading);
        m_service->release();
        QTRY_VERIFY(!vm.isStreaming());
        // Both parts are there, "Half" and " and whole.", so neither hiding nor reopening cut the
        // stream or began it again.
        QCOMPARE(vm.lastAssistantText(), std::optional<QString>(QStringLiteral("Half and whole.")));
    }

    void hidingWhenIdleSettlesTheViewModel()
    {
        // Each value below is moved away from its resting state first, so that the checks after
        // hide() prove a reset and not just an untouched default.
        CommandBarViewModel &vm = m_controller->viewModel();
        m_controller->toggle();
        QVERIFY2(QTest::qWaitForWindowExposed(&panel(), 15000), qPrintable(describe()));
        vm.setIsPinned(true);
        vm.setShowSwitcher(true);
        vm.setShowThreads(true);
        vm.setShowTodos(true);
        vm.setActiveMode(CommandBarViewModel::QueryMode::planning);
        m_controller->hide();
        QTRY_VERIFY(!panel().isVisible());
        QVERIFY(!vm.isPinned());
        QVERIFY(!vm.showSwitcher());
        QVERIFY(!vm.showThreads());
        QVERIFY(!vm.showTodos());
        QCOMPARE(vm.activeMode(), CommandBarViewModel::QueryMode::normal);
        QVERIFY(!vm.isPanelVisible());
    }

    // Four presses with a pin in between: the first closes the switcher, the second the
    // follow-ups, the third takes the pin away, and only the fourth hides the panel.
    void escapeClosesOneThingAtATime()
    {
        CommandBarViewModel &vm = m_controller->viewModel();
        m_controller->toggle();
        QVERIFY2(QTest::qWaitForWindowExposed(&panel(), 15000), qPrintable(describe()));
        vm.setShowSwitcher(true);
        vm.setShowFollowUps(true);
        QTest::keyClick(&panel(), Qt::Key_Escape);
        // Checked without waiting: keyClick() delivers the event before it returns, and the view
        // model changes within it.
        QVERIFY(!vm.showSwitcher());
        QVERIFY(vm.showFollowUps());
        QTest::keyClick(&panel(), Qt::Key_Escape);
        QVERIFY(!vm.showFollowUps());
        QVERIFY(panel().isVisible());

        // Pinned: Escape unpins and the panel stays.
        vm.setIsPinned(true);
        QTest::keyClick(&panel(), Qt::Key_Escape);
        QVERIFY(!vm.isPinned());
        // Gives a wrong hide the time to take effect before the panel is found still visible.
        QTest::qWait(100);
        QVERIFY(panel().isVisible());

        QTest::keyClick(&panel(), Qt::Key_Escape);
        QTRY_VERIFY(!panel().isVisible());
    }

    // A rename field takes Escape before every other rule; then the switcher closes, opened as
    // Ctrl+K opens it.
    void escapeInARenameFieldCancelsOnlyTheRename()
    {
        CommandBarViewModel &vm = m_controller->viewModel();
        vm.startNewChat(false);
        // A chat needs a stored message and a title of its own here, so that the header has
        // something to rename and the test something to compare.
        m_stores->threads.append(StoredMessage::make(StoredMessage::Role::User, QStringLiteral("Plan the trip")));
        m_stores->threads.rename(m_stores->threads.activeThread()->id, QStringLiteral("Trip"));
        m_controller->toggle();
        QVERIFY2(QTest::qWaitForWindowExposed(&panel(), 15000), qPrintable(describe()));
        // The open follow-ups are the witness: if Escape went past the rename field, they would be
        // closed.
        vm.setShowFollowUps(true);
        QTRY_COMPARE(item("chatTitle")->property("text").toString(), QStringLiteral("Trip"));
        QTest::mouseDClick(&panel(), Qt::LeftButton, {}, center(item("chatTitleButton")));
        // The pointer is kept because the field is hidden after the rename and not destroyed: its
        // visibility is read through it below.
        QQuickItem *field = item("chatTitleField");
        QTRY_VERIFY(field->hasActiveFocus());
        QTest::keyClick(&panel(), Qt::Key_Escape);
        QTRY_VERIFY(!field->isVisible());
        QVERIFY(vm.showFollowUps());
        QVERIFY(panel().isVisible());
        // The stored title is unchanged, so Escape did not commit the edit.
        QCOMPARE(m_stores->threads.activeThread()->title, QStringLiteral("Trip"));

        m_controller->toggleSwitcher();
        QVERIFY(vm.showSwitcher());
        QTest::keyClick(&panel(), Qt::Key_Escape);
        QVERIFY(!vm.showSwitcher());
        QVERIFY(vm.showFollowUps());
        // Two calls in a row open the switcher and close it again.
        m_controller->toggleSwitcher();
        m_controller->toggleSwitcher();
        QVERIFY(!vm.showSwitcher());
        vm.setShowFollowUps(false);
    }

    void theSettingsScreenTakesItsSizeAndGivesTheChatBack()
    {
        m_controller->toggle();
        QVERIFY2(QTest::qWaitForWindowExposed(&panel(), 15000), qPrintable(describe()));
        QTRY_VERIFY(panel().isActive());
        // Position and size of the chat are both kept, since coming back must restore the two.
        const QRect chat = panel().geometry();

        m_controller->router().setScreen(PanelScreen::Settings);
        QTRY_COMPARE(m_controller->screen(), PanelScreen::Settings);
        QTRY_COMPARE(panel().geometry().size(), QSize(760, 560));
        QVERIFY(item("backToChat"));
        QTest::qWait(200);
        QVERIFY(panel().grabWindow().save(QStringLiteral(VELNORA_SHOT_DIR "/panel-settings.png")));
        // Escape in the panel goes back to the chat, as it was.
        QTest::keyClick(&panel(), Qt::Key_Escape);
        QTRY_COMPARE(m_controller->screen(), PanelScreen::Chat);
        QTRY_COMPARE(panel().geometry(), chat);
        // The change to 760 by 560 and back came from the screen, not from the user, so no width
        // may be stored as a preference.
        QVERIFY(!m_defaults->contains(PanelGeometry::widthKey));
        // So does "Chat" in the sidebar.
        m_controller->router().setScreen(PanelScreen::Settings);
        QTRY_COMPARE(m_controller->screen(), PanelScreen::Settings);
        // The item is looked up again on each try, as it may not be there until the settings
        // screen has been shown.
        QTRY_VERIFY(item("backToChat"));
        QTest::mouseClick(&panel(), Qt::LeftButton, {}, center(item("backToChat")));
        QTRY_COMPARE(m_controller->screen(), PanelScreen::Chat);

        // The toggle on a settings panel that has the keyboard hides it; the next opening is the chat.
        m_controller->router().setScreen(PanelScreen::Settings);
        QTRY_COMPARE(m_controller->screen(), PanelScreen::Settings);
        // The toggle hides the settings only when the panel is active, so the test waits for that.
        // The other case follows at the end.
        QTRY_VERIFY(panel().isActive());
        m_controller->toggle();
        QTRY_VERIFY(!panel().isVisible());
        QCOMPARE(m_controller->router().screen(), PanelScreen::Chat);
        QTRY_COMPARE(m_controller->screen(), PanelScreen::Chat);

        // It opens at the chat's size again, although it was hidden at the settings' size.
        m_controller->toggle();
        QVERIFY2(QTest::qWaitForWindowExposed(&panel(), 15000), qPrintable(describe()));
        QTRY_COMPARE(panel().geometry().size(), chat.size());
        QTest::qWait(200);
        // The second look after a pause catches a late resize that would bring the settings' size
        // back once the first check has passed.
        QCOMPARE(panel().geometry().size(), chat.size());

        // On a settings panel without the keyboard the toggle brings the panel forward instead.
        m_controller->router().setScreen(PanelScreen::Settings);
        QTRY_COMPARE(m_controller->screen(), PanelScreen::Settings);
        // A second window takes the activation, so that the panel is visible but without the
        // keyboard. As a local object it goes away when the test returns, also when a check fails.
        QWindow other;
        other.setGeometry(40, 40, 200, 150);
        other.show();
        other.requestActivate();
        QTRY_VERIFY(other.isActive());
        QVERIFY(!panel().isActive());
        m_controller->toggle();
        QVERIFY(panel().isVisible());
        QTRY_VERIFY(panel().isActive());
    }

    void ctrlWithADigitOpensARecentChat()
    {
        CommandBarViewModel &vm = m_controller->viewModel();
        for (int i = 0; i < 3; ++i) {
            vm.startNewChat(false);
            m_stores->threads.append(
                StoredMessage::make(StoredMessage::Role::User, QStringLiteral("Question %1").arg(i)));
        }
        QVERIFY(m_stores->threads.index().size() >= 3);
        // The digit counts from one and the index from zero, so Ctrl+2 has to open entry 1. The id
        // is taken before the key is pressed, because the list may change afterwards.
        const QUuid second = m_stores->threads.index().at(1).id;
        const qsizetype count = m_stores->threads.index().size();
        m_controller->toggle();
        QVERIFY2(QTest::qWaitForWindowExposed(&panel(), 15000), qPrintable(describe()));
        vm.setShowSwitcher(true);
        QTest::keyClick(&panel(), Qt::Key_2, Qt::ControlModifier);
        QVERIFY(!vm.showSwitcher());
        QTRY_COMPARE(m_stores->threads.activeThread()->id, second);

        // Beyond the list: nothing changes.
        vm.setShowSwitcher(true);
        // The first digit past the list: with 5 saved chats this is Ctrl+6. The limit of 9 keeps
        // the value on a digit key.
        QTest::keyClick(&panel(), Qt::Key(Qt::Key_0 + std::min<qsizetype>(count + 1, 9)), Qt::ControlModifier);
        QTest::qWait(100);
        // The switcher closes when a chat is opened, so its staying open shows that the key opened
        // nothing.
        QVERIFY(vm.showSwitcher());
        QCOMPARE(m_stores->threads.activeThread()->id, second);
        vm.setShowSwitcher(false);
    }

    // On a French layout the digits need Shift: Ctrl with the key in the digit's place counts, as
    // a person presses it, through the X server.
    void ctrlWithADigitWorksOnAFrenchLayout()
    {
        CommandBarViewModel &vm = m_controller->viewModel();
        for (int i = 0; i < 3; ++i) {
            vm.startNewChat(false);
            m_stores->threads.append(StoredMessage::make(StoredMessage::Role::User, QStringLiteral("Frage %1").arg(i)));
        }
        // A copy from before the first shortcut. Both checks below refer to this order, whatever
        // opening a chat does to the stored list.
        const QList<ThreadIndexEntry> index = m_stores->threads.index();
        QVERIFY(QProcess::execute(QStringLiteral("setxkbmap"), {QStringLiteral("fr")}) == 0);
        // The layout belongs to the whole X server, not to this test. A failing QVERIFY returns
        // early, and the guard sets the layout back then too.
        const auto restore
            = qScopeGuard([] { QProcess::execute(QStringLiteral("setxkbmap"), {QStringLiteral("us")}); });
        m_controller->toggle();
        QVERIFY2(QTest::qWaitForWindowExposed(&panel(), 15000), qPrintable(describe()));
        // xdotool sends the keys to whichever window has the keyboard, so the panel must have it
        // first.
        QTRY_VERIFY(panel().isActive());
        // "é" is the second key of the row, "&" the first; xdotool types them without Shift.
        QVERIFY(xdotool({QStringLiteral("key"), QStringLiteral("ctrl+eacute")}));
        QTRY_COMPARE(m_stores->threads.activeThread()->id, index.at(1).id);
        QVERIFY(xdotool({QStringLiteral("key"), QStringLiteral("ctrl+ampersand")}));
        QTRY_COMPARE(m_stores->threads.activeThread()->id, index.at(0).id);
        // Nothing was typed into the question.
        QVERIFY(vm.inputText().isEmpty());
    }

    // Any part of the background that no control, text or scrolling list covers moves the panel.
    void draggingTheBackgroundMovesThePanel_data()
    {
        // Each row names a spot; the test turns the name into a point, since the place of the
        // items is known only once the panel is laid out.
        QTest::addColumn<QString>("where");
        QTest::newRow("the header") << QStringLiteral("header");
        QTest::newRow("an empty transcript") << QStringLiteral("transcript");
        QTest::newRow("between the buttons under the input") << QStringLiteral("inputRow");
    }

    void draggingTheBackgroundMovesThePanel()
    {
        QFETCH(QString, where);
        // An empty chat lists the saved chats, which would make the transcript scroll: there
        // are none here.
        if (where == QLatin1String("transcript")) {
            // The loop runs over a copy, because deleteThread() changes the store's own list.
            const QList<ThreadIndexEntry> saved = m_stores->threads.index();
            for (const ThreadIndexEntry &entry : saved)
                m_stores->threads.deleteThread(entry.id);
        }
        m_controller->viewModel().startNewChat(false);
        m_controller->toggle();
        QVERIFY2(QTest::qWaitForWindowExposed(&panel(), 15000), qPrintable(describe()));
        const QRect available = panel().screen()->availableGeometry();
        // Waits for the final place before it is read as the start; a window still being moved
        // would spoil the comparison at the end.
        QTRY_COMPARE(panel().geometry(), PanelGeometry::positioned(QSize(580, 520), available));
        const QRect start = panel().geometry();
        QPointF grip;
        if (where == QLatin1String("header")) {
            grip = QPointF(start.width() / 2, 18);  // between the title and the toolbar
        } else if (where == QLatin1String("transcript")) {
            QQuickItem *transcript = item("chatScrollView");
            // 60 to the right of the transcript's left edge and 30 above its bottom.
            grip = transcript->mapToScene(QPointF(60, transcript->height() - 30));
        } else {
            QQuickItem *attach = item("attachButton");
            // 120 to the right of the button and level with its middle.
            grip = attach->mapToScene(QPointF(attach->width() + 120, attach->height() / 2));
        }
        // xdotool works in screen coordinates, while the grip was found in those of the scene.
        const QPoint at = panel().mapToGlobal(grip.toPoint());
        // A hand's pace: the pauses let the window manager take the pointer first.
        QVERIFY(xdotool({QStringLiteral("mousemove"), QString::number(at.x()), QString::number(at.y())}));
        QTest::qWait(200);
        QVERIFY(xdotool({QStringLiteral("mousedown"), QStringLiteral("1")}));
        QTest::qWait(300);
        // The "--" ends the options; without it the tool would take -70 for one.
        QVERIFY(xdotool({QStringLiteral("mousemove_relative"), QStringLiteral("--"), QStringLiteral("-70"),
                         QStringLiteral("-40")}));
        QTest::qWait(200);
        QVERIFY(xdotool({QStringLiteral("mousemove_relative"), QStringLiteral("--"), QStringLiteral("-10"),
                         QStringLiteral("-10")}));
        QTest::qWait(200);
        QVERIFY(xdotool({QStringLiteral("mouseup"), QStringLiteral("1")}));
        // The two moves add up: -70 - 10 = -80 across and -40 - 10 = -50 up. Comparing the whole
        // rectangle also shows that the drag left the size alone.
        QTRY_COMPARE(panel().geometry(), start.translated(-80, -50));
        QVERIFY(!m_defaults->contains(PanelGeometry::widthKey));
    }

    // Taken off the screen by another client, the panel counts as hidden: one toggle shows it.
    void aPanelUnmappedElsewhereComesBackWithOneToggle()
    {
        m_controller->toggle();
        QVERIFY2(QTest::qWaitForWindowExposed(&panel(), 15000), qPrintable(describe()));
        // The unmap comes from another X client, so Qt and the controller learn of it only through
        // the server's event, which is why the next check polls.
        QVERIFY(xdotool({QStringLiteral("windowunmap"), QString::number(panel().winId())}));
        QTRY_VERIFY(!m_controller->isVisible());
        QVERIFY(!m_controller->viewModel().isPanelVisible());
        // If the controller still believed the panel to be visible, this call would hide it, and a
        // second one would be needed.
        m_controller->toggle();
        QVERIFY2(QTest::qWaitForWindowExposed(&panel(), 15000), qPrintable(describe()));
        QVERIFY(m_controller->isVisible());
    }

    void automaticHeightsAreFollowedAndNeverStored()
    {
        m_controller->toggle();
        QVERIFY2(QTest::qWaitForWindowExposed(&panel(), 15000), qPrintable(describe()));
        const QRect start = panel().geometry();
        m_controller->viewModel().setDesiredPanelHeight(300);
        // Only the height changes and the top left corner stays, so the panel shrinks from its
        // lower edge.
        QTRY_COMPARE(panel().geometry(), QRect(start.topLeft(), QSize(start.width(), 300)));
        m_controller->viewModel().setDesiredPanelHeight(520);
        QTRY_COMPARE(panel().geometry(), start);
        // An automatic height must not pass for a resize by the user, neither in the defaults nor
        // in the layout's own flag.
        QVERIFY(!m_defaults->contains(PanelGeometry::heightKey));
        QVERIFY(!panel().layout().userHasResized());
    }

    void aClickElsewhereHidesTheUnpinnedChat()
    {
        m_controller->toggle();
        QVERIFY2(QTest::qWaitForWindowExposed(&panel(), 15000), qPrintable(describe()));
        // The pin is tried first, as it must keep the panel open through the same click that hides
        // it later.
        m_controller->viewModel().setIsPinned(true);
        QVERIFY(xdotool({QStringLiteral("mousemove"), QStringLiteral("20"), QStringLiteral("20"),
                         QStringLiteral("click"), QStringLiteral("1")}));
        QTest::qWait(300);
        QVERIFY(panel().isVisible());
        m_controller->viewModel().setIsPinned(false);
        // The pointer still stands at 20,20 from the first click, so no move is needed.
        QVERIFY(xdotool({QStringLiteral("click"), QStringLiteral("1")}));
        QTRY_VERIFY(!panel().isVisible());
        QVERIFY(!m_controller->isVisible());
        QVERIFY(!m_controller->viewModel().isPanelVisible());
    }

    void dictationFillsTheInputAndHidingStopsIt()
    {
        m_controller->toggle();
        QVERIFY2(QTest::qWaitForWindowExposed(&panel(), 15000), qPrintable(describe()));
        VoiceRecorder &recorder = m_controller->voiceRecorder();
        QQuickItem *mic = item("micButton");
        QVERIFY(mic && mic->isVisible());
        QTest::mouseClick(&panel(), Qt::LeftButton, {}, center(mic));
        // The long limits here and below leave time for speech recognition, which takes far longer
        // than a change in the window.
        QTRY_COMPARE_WITH_TIMEOUT(recorder.state(), VoiceRecorder::State::Recording, 30000);
        // One word is enough to go on: the transcript may still be growing, so the whole sentence
        // is not compared.
        QTRY_VERIFY_WITH_TIMEOUT(m_controller->viewModel().inputText().contains(QStringLiteral("today")), 30000);
        QCOMPARE(item("micSymbol")->property("name").toString(), QStringLiteral("circle-stop"));
        QVERIFY(panel().grabWindow().save(QStringLiteral(VELNORA_SHOT_DIR "/panel-dictation.png")));

        // The panel goes away: so does the dictation, and the words stay in the input.
        m_controller->hide();
        // Read without polling: the recorder must be idle by the time hide() returns.
        QCOMPARE(recorder.state(), VoiceRecorder::State::Idle);
        QVERIFY(m_controller->viewModel().inputText().contains(QStringLiteral("weather")));
        // Cleared by hand, because the words stay in the input after hiding and cleanup() does not
        // touch it.
        m_controller->viewModel().setInputText(QString());
    }

    void aNewerVersionShowsItsNoticeInTheChat()
    {
        FakeHttpServer feed;
        // The checker was built as version 0.1.0, so a listing with 0.2.0 counts as newer.
        feed.enqueue(FakeResponse::reply(200, appcastListing({QStringLiteral("0.2.0")}), "application/xml"));
        // The updater asks for the address through a callback that reads m_feed, so setting it
        // before the check is enough.
        m_feed = feed.url(QStringLiteral("/api/appcast.xml")).toString();
        m_updates->checkInBackground();
        QTRY_VERIFY(m_updates->showsNotice());
        // The server lives only as long as this test; with the address cleared no later check is
        // sent to it.
        m_feed.clear();

        m_controller->toggle();
        QVERIFY2(QTest::qWaitForWindowExposed(&panel(), 15000), qPrintable(describe()));
        QQuickItem *notice = item("updateNotice");
        QTRY_VERIFY(notice && notice->isVisible());
        QCOMPARE(item("updateLink")->property("target").toString(),
                 QStringLiteral("https://example.org/releases/0.2.0"));
        QVERIFY(panel().grabWindow().save(QStringLiteral(VELNORA_SHOT_DIR "/panel-update-notice.png")));
        QTest::mouseClick(&panel(), Qt::LeftButton, {}, center(item("dismissUpdate")));
        QTRY_VERIFY(!notice->isVisible());
    }

private:
    // Valid from initTestCase() until cleanupTestCase(), as it goes through m_controller without a
    // check.
    FloatingPanel &panel() const
    {
        return m_controller->panel();
    }

    // For a failure message: what the panel and the X server say about it.
    QString describe() const
    {
        const QRect g = panel().geometry();
        QProcess x;
        // The shell is needed for the pipe and for running two commands. The one arg() call puts
        // the window's id in both places marked %1.
        x.start(QStringLiteral("sh"),
                {QStringLiteral("-c"),
                 QStringLiteral("xwininfo -id %1 | grep -E 'Map State|Absolute'; xprop -id %1 WM_STATE")
                     .arg(panel().winId())});
        // Waits at most 5 seconds; the text below takes whatever has been printed by then.
        x.waitForFinished(5000);
        // Each arg() fills the lowest marker left, so the calls must stay in this order. The
        // tools' output goes in last, so that a percent sign with a digit in it cannot be taken
        // for a marker.
        return QStringLiteral("shown %1, controller %2, exposed %3, active %4, frame %5,%6 %7x%8\n%9")
            .arg(panel().isVisible())
            .arg(m_controller->isVisible())
            .arg(panel().isExposed())
            .arg(panel().isActive())
            .arg(g.x())
            .arg(g.y())
            .arg(g.width())
            .arg(g.height())
            .arg(QString::fromLocal8Bit(x.readAllStandardOutput()));
    }

    QQuickItem *item(const char *name) const
    {
        return findItem(m_controller->panel().rootObject(), QLatin1String(name));
    }

    // The transcript's message texts, top to bottom.
    QStringList bubbleTexts() const
    {
        // Hidden bubbles are dropped, and the rest is sorted by height in the scene, because the
        // order in which the items are found need not be the order on the screen.
        QList<QQuickItem *> bubbles;
        findItems(m_controller->panel().rootObject(), QLatin1String("bubbleText"), bubbles);
        bubbles.removeIf([](QQuickItem *bubble) { return !bubble->isVisible(); });
        std::sort(bubbles.begin(), bubbles.end(), [](QQuickItem *a, QQuickItem *b) {
            return a->mapToScene(QPointF()).y() < b->mapToScene(QPointF()).y();
        });
        QStringList texts;
        for (QQuickItem *bubble : std::as_const(bubbles))
            texts << bubble->property("text").toString();
        return texts;
    }

    // The middle of the item in scene coordinates, which QTest's mouse calls on the panel take as
    // window coordinates. The item must not be null and should be laid out already, or the click
    // lands elsewhere.
    static QPoint center(QQuickItem *item)
    {
        return item->mapToScene(QPointF(item->width() / 2, item->height() / 2)).toPoint();
    }

    // Not owned: it points to the standard defaults, which the stores and the controller use as
    // well.
    UserDefaults *m_defaults = nullptr;
    std::unique_ptr<PanelStores> m_stores;
    // Shared with the factory given to the controller, so both hold the same object and the tests
    // can queue and release replies.
    std::shared_ptr<ScriptedAIService> m_service;
    // Declared before m_controller, which holds its address, so it is also destroyed after it.
    ScriptedSelection m_selection;
    std::unique_ptr<UpdateChecker> m_updates;
    std::unique_ptr<FloatingPanelController> m_controller;
    // The feed's address as the updater's callback reads it; empty except while the update test
    // runs its check.
    QString m_feed;
};

QTEST_MAIN(TestPanelController)
#include "tst_panelcontroller.moc"
