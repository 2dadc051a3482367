/*
 * Joins the ways into the application to one floating panel: tray, global shortcut, session bus,
 * notifications and activation all end in a call on the panel controller. The constructor makes
 * the stores; applicationDidFinishLaunching builds the rest, in an order on which later steps
 * rely. Requests to toggle go straight to the controller, while those for a particular screen
 * first ask proceedUnlessOnboarding, then set the router's screen and show the panel. Handlers
 * that can be called before the panel exists test for it and do nothing.
 */
#include "appdelegate.h"

#include "appbusservice.h"
#include "bundledfont.h"
#include "commandbarviewmodel.h"
#include "connectorschemastore.h"
#include "fileattachmentpicker.h"
#include "floatingpanel.h"
#include "floatingpanelcontroller.h"
#include "globalshortcutservice.h"
#include "knowledgeitempicker.h"
#include "labs.h"
#include "logging.h"
#include "panelrouter.h"
#include "responsenotifications.h"
#include "selectioncapture.h"
#include "servicefactory.h"
#include "shortcutmanager.h"
#include "shortcutnames.h"
#include "shortcutstore.h"
#include "statusitem.h"
#include "userdefaults.h"
#include "workspaceprovisioner.h"

#include <QClipboard>
#include <QCoreApplication>
#include <QGuiApplication>
#include <QPointer>
#include <QTimer>

namespace {

// The knowledge menu asks the user through open dialogs above the panel, made once it is there.
KnowledgeStore::Environment knowledgeEnvironment(const AppDelegate *delegate)
{
    KnowledgeStore::Environment environment;
    // The delegate is still being constructed when this runs, so its pointer is only stored;
    // panelWindow() is asked at each pick, and by then gives the panel's window or null.
    environment.pick
        = [delegate](KnowledgeStore::Pick kind) { return KnowledgeItemPicker::pick(kind, delegate->panelWindow()); };
    return environment;
}

}  // namespace

// Leaves the notifications empty, which tells setupNotifications to create the desktop's own.
AppDelegate::AppDelegate(AppBusService *bus, QObject *parent) : AppDelegate(bus, nullptr, parent) {}

// Members are initialized in the order the header declares them, whatever the order written here.
// The defaults must stay ahead of the stores built from them, and the settings store ahead of the
// render warm-up that takes it.
AppDelegate::AppDelegate(AppBusService *bus, std::unique_ptr<ResponseNotifications> notifications, QObject *parent)
    : QObject(parent),
      m_defaults(UserDefaults::standard()),
      m_bus(bus),
      m_settingsStore(m_defaults),
      m_todoStore(m_defaults),
      m_knowledgeStore(knowledgeEnvironment(this)),
      m_skillStore(m_defaults),
      m_updaterController(m_defaults, QCoreApplication::applicationVersion()),
      m_renderWarmUp(m_settingsStore),
      m_notifications(std::move(notifications)),
      m_shortcutDefaults(UserDefaults::standardFilePath(), QSettings::IniFormat)
{}

// Defined here and not in the header, because destroying the unique_ptr members needs their
// complete types, which the header only declares.
AppDelegate::~AppDelegate() = default;

void AppDelegate::applicationDidFinishLaunching()
{
    // A second call would build a second tray item and panel and connect the signals twice.
    if (m_launched)
        return;
    m_launched = true;

    registerBundledFont();
    setupStatusItem();
    // Must come before setupNotifications, which uses the panel controller without testing it, and
    // before setupPanelShortcuts, which hands the shortcuts to the panel.
    setupPanel();
    // Creates the shortcut store that setupPanelShortcuts passes to its manager, so it has to run
    // before that step.
    bindToggleShortcut();
    setupNotifications();
    serveSessionBus();
    refreshConnectorSchemas();
    setupPanelShortcuts();
    connect(qGuiApp, &QGuiApplication::applicationStateChanged, this, [this](Qt::ApplicationState state) {
        if (state == Qt::ApplicationActive)
            applicationDidBecomeActive();
    });
    // Asked here as well as on activation: the signal reports changes only, so an application that
    // was already active before the connection was made would not trigger it.
    if (m_panelController)
        m_panelController->showOnboardingIfNeeded();
    // The tray and the panel are up already; the workspace's answer arrives whenever it does.
    QTimer::singleShot(0, this,
                       [this] { WorkspaceProvisioner::shared().provisionAtLaunch(m_settingsStore, m_skillStore); });
}

void AppDelegate::applicationDidBecomeActive()
{
    if (m_panelController)
        m_panelController->showOnboardingIfNeeded();
}

QWindow *AppDelegate::panelWindow() const
{
    // Null until setupPanel has run, so callers must accept a dialog without a parent window.
    return m_panelController ? &m_panelController->panel() : nullptr;
}

void AppDelegate::setupStatusItem()
{
    m_statusItem = std::make_unique<StatusItem>();
    connect(m_statusItem.get(), &StatusItem::openRequested, this, &AppDelegate::togglePanel);
    connect(m_statusItem.get(), &StatusItem::settingsRequested, this, &AppDelegate::openSettings);
    // Queued, so that the quit runs from the event loop after the tray's signal has returned.
    connect(m_statusItem.get(), &StatusItem::quitRequested, qApp, &QCoreApplication::quit, Qt::QueuedConnection);
    m_statusItem->show();
}

void AppDelegate::setupPanel()
{
    CommandBarServices services;
    // A fresh client per question, made from the settings as they are when it is asked.
    QPointer<SettingsStore> settings(&m_settingsStore);
    // Should the settings store be gone, the QPointer is null and the client is made from a
    // default configuration instead of through a dangling pointer.
    services.makeService = [settings]() -> AIServicePtr {
        return makeService(settings ? settings->serviceConfiguration() : ServiceConfiguration{});
    };
    // A bare pointer is enough: the custom tool store is declared before the panel controller and
    // is therefore destroyed after it.
    CustomToolStore *customTools = &m_customToolStore;
    services.customToolDefinitions = [customTools] { return customTools->toolDefinitions(); };
    services.builtinTools.customTools = customTools;
    services.pickFile = [this] { return FileAttachmentPicker::pickFile(panelWindow()); };
    const CommandBarStores stores{m_settingsStore, m_threadStore, m_memoryStore, m_knowledgeStore,
                                  m_skillStore,    m_todoStore,   Labs::shared()};
    PanelDesktop desktop;
    desktop.updates = m_updaterController.standardController();
    m_panelController
        = std::make_unique<FloatingPanelController>(stores, m_defaults, std::move(services), std::move(desktop));
    m_selection = SelectionCapture::create();
    m_panelController->setSelectionCapture(m_selection.get());
    connect(&m_panelController->viewModel(), &CommandBarViewModel::closePanelAndPasteRequested, this,
            &AppDelegate::handleInsertAtCursor);
}

void AppDelegate::bindToggleShortcut()
{
    m_shortcutStore = std::make_unique<ShortcutStore>(&m_shortcutDefaults);
    m_shortcuts = std::make_unique<GlobalShortcutService>(m_shortcutStore.get(), GlobalHotKeyBackend::create());
    // Connected before the shortcut is registered below, so that a failure reported during
    // registration would be logged too.
    connect(m_shortcuts.get(), &GlobalShortcutService::grabFailed, this,
            [](const QString &name, const QString &message) {
                qCWarning(apiLogger, "Global shortcut %s is not available: %s", qPrintable(name), qPrintable(message));
            });
    QPointer<AppDelegate> self(this);
    m_shortcuts->onKeyUp(ShortcutNames::togglePanel(), this, [self] {
        if (self && self->m_panelController)
            self->m_panelController->toggle();
    });
}

void AppDelegate::setupNotifications()
{
    // Notifications given to the constructor are kept; the desktop's are created only when there
    // are none.
    if (!m_notifications)
        m_notifications = ResponseNotifications::create();
    connect(&m_panelController->viewModel(), &CommandBarViewModel::completionNotificationRequested,
            m_notifications.get(), &ResponseNotifications::post);
    connect(m_notifications.get(), &ResponseNotifications::responded, this, &AppDelegate::handleNotificationResponse);
}

void AppDelegate::handleNotificationResponse(const QString &action, const QString &responseText)
{
    // Only the copy action ends here; any other action string goes on to show the chat. An empty
    // answer leaves the clipboard as it was.
    if (action == ResponseNotifications::copyAction) {
        // The panel stays as it is.
        if (!responseText.isEmpty())
            QGuiApplication::clipboard()->setText(responseText);
        return;
    }
    // Whatever was selected elsewhere has nothing to do with the answer: no capture here.
    showChat();
}

void AppDelegate::serveSessionBus()
{
    // The bus may be null; the application then runs without the session-bus entry.
    if (!m_bus)
        return;
    connect(m_bus, &AppBusService::toggleRequested, this, &AppDelegate::togglePanel);
    connect(m_bus, &AppBusService::showRequested, this, &AppDelegate::showChat);
    // The caller gets its reply at once; the panel opens on the next turn of the event loop.
    connect(m_bus, &AppBusService::selectionSent, this, &AppDelegate::handleService, Qt::QueuedConnection);
}

void AppDelegate::handleService(const QString &text)
{
    // While onboarding holds the panel back, the text is dropped, not kept for later.
    if (!m_panelController || !m_panelController->proceedUnlessOnboarding())
        return;
    // Empty text leaves the present context alone, and the chat is still shown.
    if (!text.isEmpty())
        m_panelController->viewModel().setContext(text);
    m_panelController->router().setScreen(PanelScreen::Chat);
    m_panelController->show();
}

void AppDelegate::refreshConnectorSchemas()
{
    ConnectorSchemaStore &schemas = ConnectorSchemaStore::shared();
    schemas.follow(m_settingsStore);
    schemas.refreshAll(m_settingsStore);
}

void AppDelegate::togglePanel()
{
    if (m_panelController)
        m_panelController->toggle();
}

void AppDelegate::openSettings()
{
    if (!m_panelController || !m_panelController->proceedUnlessOnboarding())
        return;
    // The screen is set before the panel is shown, so it does not come up on the screen used last.
    m_panelController->router().setScreen(PanelScreen::Settings);
    m_panelController->show();
}

void AppDelegate::showChat()
{
    if (!m_panelController || !m_panelController->proceedUnlessOnboarding())
        return;
    m_panelController->router().setScreen(PanelScreen::Chat);
    m_panelController->show();
}
