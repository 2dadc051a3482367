#include "appdelegate.h"

#include "appbusservice.h"
#include "bundledfont.h"
#include "commandbarviewmodel.h"
#include "connectorschemastore.h"
#include "fileattachmentpicker.h"
#include "floatingpanelcontroller.h"
#include "globalshortcutservice.h"
#include "labs.h"
#include "logging.h"
#include "panelrouter.h"
#include "selectioncapture.h"
#include "servicefactory.h"
#include "shortcutmanager.h"
#include "shortcutnames.h"
#include "shortcutstore.h"
#include "statusitem.h"
#include "userdefaults.h"

#include <QCoreApplication>
#include <QGuiApplication>
#include <QPointer>

AppDelegate::AppDelegate(AppBusService *bus, QObject *parent)
    : QObject(parent),
      m_defaults(UserDefaults::standard()),
      m_bus(bus),
      m_settingsStore(m_defaults),
      m_todoStore(m_defaults),
      m_skillStore(m_defaults),
      m_updaterController(m_defaults, QCoreApplication::applicationVersion()),
      m_renderWarmUp(m_settingsStore),
      m_shortcutDefaults(UserDefaults::standardFilePath(), QSettings::IniFormat)
{}

AppDelegate::~AppDelegate() = default;

void AppDelegate::applicationDidFinishLaunching()
{
    if (m_launched)
        return;
    m_launched = true;

    registerBundledFont();
    setupStatusItem();
    setupPanel();
    bindToggleShortcut();
    // Notifications: the view model's completion signal waits for the notification service.
    serveSessionBus();
    refreshConnectorSchemas();
    setupPanelShortcuts();
    connect(qGuiApp, &QGuiApplication::applicationStateChanged, this, [this](Qt::ApplicationState state) {
        if (state == Qt::ApplicationActive)
            applicationDidBecomeActive();
    });
    if (m_panelController)
        m_panelController->showOnboardingIfNeeded();
    // Workspace provisioning: without a workspace identity to send there is no request to make.
}

void AppDelegate::applicationDidBecomeActive()
{
    if (m_panelController)
        m_panelController->showOnboardingIfNeeded();
}

void AppDelegate::setupStatusItem()
{
    m_statusItem = std::make_unique<StatusItem>();
    connect(m_statusItem.get(), &StatusItem::openRequested, this, &AppDelegate::togglePanel);
    connect(m_statusItem.get(), &StatusItem::settingsRequested, this, &AppDelegate::openSettings);
    connect(m_statusItem.get(), &StatusItem::quitRequested, qApp, &QCoreApplication::quit, Qt::QueuedConnection);
    m_statusItem->show();
}

void AppDelegate::setupPanel()
{
    CommandBarServices services;
    // A fresh client per question, made from the settings as they are when it is asked.
    QPointer<SettingsStore> settings(&m_settingsStore);
    services.makeService = [settings]() -> AIServicePtr {
        return makeService(settings ? settings->serviceConfiguration() : ServiceConfiguration{});
    };
    CustomToolStore *customTools = &m_customToolStore;
    services.customToolDefinitions = [customTools] { return customTools->toolDefinitions(); };
    services.builtinTools.customTools = customTools;
    services.pickFile = &FileAttachmentPicker::pickFile;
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

void AppDelegate::serveSessionBus()
{
    if (!m_bus)
        return;
    connect(m_bus, &AppBusService::toggleRequested, this, &AppDelegate::togglePanel);
    connect(m_bus, &AppBusService::showRequested, this, &AppDelegate::showChat);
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
