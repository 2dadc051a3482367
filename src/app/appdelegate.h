#pragma once

#include "customtoolstore.h"
#include "knowledgestore.h"
#include "memorystore.h"
#include "renderwarmupbinding.h"
#include "settingsstore.h"
#include "skillstore.h"
#include "threadstore.h"
#include "todostore.h"
#include "updatercontroller.h"

#include <QObject>
#include <QSettings>

#include <memory>

class AppBusService;
class QWindow;
class FloatingPanelController;
class GlobalShortcutService;
class ResponseNotifications;
class SelectionCapture;
class ShortcutManager;
class ShortcutStore;
class StatusItem;
class UserDefaults;

// The application: creates the long-lived stores in a fixed order when it is made, and on launch
// builds what the user reaches: the tray item, the floating panel, the global toggle shortcut, the
// panel's shortcuts, the notifications of answers and the session-bus entry; then it asks the
// workspace service, without waiting, which team workspace this installation belongs to. Lives as
// long as the process, on the GUI thread.
class AppDelegate : public QObject {
    Q_OBJECT
public:
    // `bus` is the object the application serves on its session-bus name; it must outlive the
    // delegate. The stores read the standard defaults, data folder and keyring.
    explicit AppDelegate(AppBusService *bus, QObject *parent = nullptr);
    // As above, announcing answers through `notifications` instead of the desktop's server.
    AppDelegate(AppBusService *bus, std::unique_ptr<ResponseNotifications> notifications, QObject *parent = nullptr);
    ~AppDelegate() override;

    // The launch sequence; runs once.
    void applicationDidFinishLaunching();
    // Each time the application becomes active: the onboarding comes back until it is completed.
    void applicationDidBecomeActive();

    StatusItem *statusItem() const
    {
        return m_statusItem.get();
    }
    FloatingPanelController *panelController() const
    {
        return m_panelController.get();
    }
    // The panel's window, which every dialog of the application opens above; none before it exists.
    QWindow *panelWindow() const;
    GlobalShortcutService *shortcuts() const
    {
        return m_shortcuts.get();
    }
    ShortcutManager *panelShortcuts() const
    {
        return m_panelShortcuts.get();
    }
    SettingsStore &settingsStore()
    {
        return m_settingsStore;
    }
    ThreadStore &threadStore()
    {
        return m_threadStore;
    }
    CustomToolStore &customToolStore()
    {
        return m_customToolStore;
    }
    UpdaterController &updaterController()
    {
        return m_updaterController;
    }

    // The status menu's actions.
    void togglePanel();
    void openSettings();

private:
    void setupStatusItem();
    void setupPanel();
    void bindToggleShortcut();
    void setupNotifications();
    // "Copy" puts the whole answer on the clipboard; a click on the notification shows the chat.
    void handleNotificationResponse(const QString &action, const QString &responseText);
    // One action per panel shortcut, and the one condition, with the panel shortcut manager.
    void setupPanelShortcuts();
    // Puts the answer on the clipboard, hides the panel and pastes the answer into the window that
    // was in front when the panel opened.
    void handleInsertAtCursor(const QString &answer);
    void pasteClipboardAsContext();
    void serveSessionBus();
    // Text handed over on the session bus becomes the chat's context, and the chat shows.
    void handleService(const QString &text);
    void refreshConnectorSchemas();
    void showChat();

    UserDefaults &m_defaults;
    AppBusService *m_bus;
    // The stores, in the order they are made; everything below them is destroyed first.
    SettingsStore m_settingsStore;
    TodoStore m_todoStore;
    ThreadStore m_threadStore;
    MemoryStore m_memoryStore;
    KnowledgeStore m_knowledgeStore;
    SkillStore m_skillStore;
    CustomToolStore m_customToolStore;
    UpdaterController m_updaterController;
    RenderWarmUpBinding m_renderWarmUp;

    // Announces answers; it goes after the panel, whose view model posts to it.
    std::unique_ptr<ResponseNotifications> m_notifications;
    // The shortcut store reads the same defaults file through QSettings (the platform layer knows
    // nothing of ours); Qt shares one in-memory copy between both.
    QSettings m_shortcutDefaults;
    std::unique_ptr<ShortcutStore> m_shortcutStore;
    std::unique_ptr<GlobalShortcutService> m_shortcuts;
    std::unique_ptr<ShortcutManager> m_panelShortcuts;
    std::unique_ptr<SelectionCapture> m_selection;
    // The panel goes before what it was handed.
    std::unique_ptr<StatusItem> m_statusItem;
    std::unique_ptr<FloatingPanelController> m_panelController;
    bool m_launched = false;
};
