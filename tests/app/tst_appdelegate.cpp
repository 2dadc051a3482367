/*
 * Takes one AppDelegate through a first launch and then works it from outside, through the tray
 * menu and the bus object, checking the panel's screen, size and visibility. Qt Test runs the
 * slots in the order they are declared and they share that delegate, so the order matters: the
 * first test finishes the onboarding and leaves the panel hidden, and the later ones start from
 * there. A loopback server acts as the application's proxy and records what the launch asks of the
 * network.
 */
#include "appbusservice.h"
#include "appdelegate.h"
#include "fakehttpserver.h"
#include "floatingpanel.h"
#include "floatingpanelcontroller.h"
#include "globalshortcutservice.h"
#include "onboardingviewmodel.h"
#include "panelrouter.h"
#include "shortcutnames.h"
#include "statusitem.h"
#include "userdefaults.h"

#include <QAction>
#include <QApplication>
#include <QMenu>
#include <QNetworkProxy>
#include <QSystemTrayIcon>
#include <QTest>

#include <memory>

namespace {
// The menu is rebuilt before each search, so the entries reflect the present state; the tests
// therefore look an action up again for each click. The text must match exactly, with the ellipsis
// as one character.
QAction *menuAction(StatusItem *item, const QString &text)
{
    item->rebuildMenu();
    for (QAction *action : item->menu()->actions()) {
        if (action->text() == text)
            return action;
    }
    return nullptr;
}
}  // namespace

// The application's start-up in this process, on a private desktop with a tray host: a first run.
class TestAppDelegate : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void initTestCase()
    {
        QCOMPARE(QGuiApplication::platformName(), QStringLiteral("xcb"));
        // Every request to another host goes through this proxy, which records it, so that a
        // request the start-up makes to any feed shows here.
        QVERIFY(m_everyHost.isListening());
        // This has to come before the delegate exists, or the launch's first requests could go
        // past the recorder.
        QNetworkProxy::setApplicationProxy(
            QNetworkProxy(QNetworkProxy::HttpProxy, QStringLiteral("127.0.0.1"), m_everyHost.port()));
        m_delegate = std::make_unique<AppDelegate>(&m_bus);
        // Constructing the delegate makes no panel; applicationDidFinishLaunching does.
        QCOMPARE(m_delegate->panelController(), nullptr);
        m_delegate->applicationDidFinishLaunching();
        QVERIFY(m_delegate->panelController());
    }

    void cleanupTestCase()
    {
        // The delegate was given a pointer to m_bus, so it goes while the bus object still lives.
        m_delegate.reset();
    }

    void aFirstRunShowsTheOnboarding()
    {
        FloatingPanelController *controller = m_delegate->panelController();
        QVERIFY(QTest::qWaitForWindowExposed(&controller->panel(), 15000));
        QTRY_COMPARE(controller->screen(), PanelScreen::Onboarding);
        QTRY_COMPARE(controller->panel().geometry().size(), QSize(520, 560));

        // The tray item is there with its menu; its entries and the bus lead back to the onboarding.
        QVERIFY(m_delegate->statusItem());
        QTRY_VERIFY(m_delegate->statusItem()->trayIcon()->isVisible());
        menuAction(m_delegate->statusItem(), QStringLiteral("Settings…"))->trigger();
        // The expected result is that nothing changes, and a QTRY check would pass at once on the
        // old value; the fixed wait gives a wrong switch time to happen.
        QTest::qWait(100);
        QCOMPARE(controller->router().screen(), PanelScreen::Onboarding);
        menuAction(m_delegate->statusItem(), QStringLiteral("Open Velnora"))->trigger();
        // After the onboarding a toggle hides a visible panel; during it the panel must stay.
        m_bus.Toggle();
        m_bus.Show();
        QTest::qWait(100);
        QVERIFY(controller->panel().isVisible());
        QCOMPARE(controller->router().screen(), PanelScreen::Onboarding);

        // Becoming active again keeps the same onboarding.
        OnboardingViewModel *onboarding = controller->router().onboarding();
        m_delegate->applicationDidBecomeActive();
        // Comparing pointers shows that the view model was not replaced, which would lose the
        // progress it holds.
        QCOMPARE(controller->router().onboarding(), onboarding);

        onboarding->finish();
        QTRY_COMPARE(controller->screen(), PanelScreen::Chat);
        QTRY_COMPARE(controller->panel().geometry().size(), QSize(580, 520));
        controller->hide();
        QTRY_VERIFY(!controller->panel().isVisible());
        // Activation alone must not bring back a panel that was hidden.
        m_delegate->applicationDidBecomeActive();
        QTest::qWait(100);
        QVERIFY(!controller->panel().isVisible());
    }

    // A fresh start knows no price feed and no update feed, so it asks neither.
    void aFreshStartAsksNoFeed()
    {
        QTest::qWait(300);
        for (const RecordedRequest &request : m_everyHost.requests())
            qWarning() << "asked:" << request.method << request.target;
        QVERIFY(m_everyHost.requests().isEmpty());
    }

    void theToggleShortcutIsGrabbed()
    {
        GlobalShortcutService *shortcuts = m_delegate->shortcuts();
        QVERIFY(shortcuts);
        // A combination must be set, and the empty error string shows that none was reported for
        // it.
        QVERIFY(shortcuts->combination(ShortcutNames::togglePanel()));
        QCOMPARE(shortcuts->displayText(ShortcutNames::togglePanel()), QStringLiteral("Ctrl+Shift+Space"));
        QCOMPARE(shortcuts->errorString(ShortcutNames::togglePanel()), QString());
    }

    void theMenuOpensTheSettingsAndTogglesThePanel()
    {
        FloatingPanelController *controller = m_delegate->panelController();
        StatusItem *status = m_delegate->statusItem();
        QAction *settings = menuAction(status, QStringLiteral("Settings…"));
        QVERIFY(settings);
        settings->trigger();
        QVERIFY(QTest::qWaitForWindowExposed(&controller->panel(), 15000));
        QTRY_COMPARE(controller->screen(), PanelScreen::Settings);
        QTRY_COMPARE(controller->panel().geometry().size(), QSize(760, 560));
        QTRY_VERIFY(controller->panel().isActive());

        // Settings again while it shows them changes nothing; "Open Velnora" then hides the panel.
        menuAction(status, QStringLiteral("Settings…"))->trigger();
        QTest::qWait(100);
        QCOMPARE(controller->screen(), PanelScreen::Settings);
        menuAction(status, QStringLiteral("Open Velnora"))->trigger();
        QTRY_VERIFY(!controller->panel().isVisible());
        // Hiding the panel also leaves the settings, so the next opening starts at the chat.
        QTRY_COMPARE(controller->screen(), PanelScreen::Chat);

        menuAction(status, QStringLiteral("Open Velnora"))->trigger();
        QVERIFY(QTest::qWaitForWindowExposed(&controller->panel(), 15000));
        QCOMPARE(controller->screen(), PanelScreen::Chat);
        menuAction(status, QStringLiteral("Open Velnora"))->trigger();
        QTRY_VERIFY(!controller->panel().isVisible());
        QVERIFY(menuAction(status, QStringLiteral("Quit Velnora")));
    }

    void theSessionBusTogglesAndShowsTheChat()
    {
        FloatingPanelController *controller = m_delegate->panelController();
        // The panel is hidden here, as the menu test left it: Toggle shows it, Show keeps it, and
        // the second Toggle hides it.
        m_bus.Toggle();
        QVERIFY(QTest::qWaitForWindowExposed(&controller->panel(), 15000));
        m_bus.Show();
        QTest::qWait(100);
        QVERIFY(controller->panel().isVisible());
        QCOMPARE(controller->screen(), PanelScreen::Chat);
        m_bus.Toggle();
        QTRY_VERIFY(!controller->panel().isVisible());
    }

private:
    FakeHttpServer m_everyHost;
    AppBusService m_bus;
    std::unique_ptr<AppDelegate> m_delegate;
};

QTEST_MAIN(TestAppDelegate)
#include "tst_appdelegate.moc"
