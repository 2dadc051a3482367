#pragma once

#include "commandbarservices.h"
#include "commandbarstores.h"
#include "panelkeys.h"
#include "panelscreen.h"
#include "voicerecorder.h"

#include <QObject>
#include <QString>

#include <functional>
#include <memory>

class CommandBarViewModel;
class FloatingPanel;
class GlobalShortcutService;
class SelectionCapture;
class ShortcutGuide;
class ShortcutManager;
class ShortcutStore;
class PanelRouter;
class SettingsEnvironment;
class SlashCommandListModel;
class UpdateChecker;
class UserDefaults;

// What the panel reaches of the desktop besides the view model's services.
struct PanelDesktop {
    // The updater whose notice the chat shows; none shows no notice. It must outlive the panel.
    UpdateChecker *updates = nullptr;
    // How the microphone button's recorder hears and what it understands.
    VoiceRecorder::Options dictation;
};

// Owns the floating panel, the command bar's view model and the panel router. It shows, hides and
// toggles the panel, lays it out for the router's screen, keeps the onboarding in front until it is
// completed, handles the panel's own keys (Escape and Ctrl with a digit) and hides the unpinned chat
// when the user clicks elsewhere. Everything that reaches the panel (status menu, shortcuts, the
// session bus) goes through these operations. Lives on the GUI thread.
class FloatingPanelController : public QObject {
    Q_OBJECT
public:
    // The stores and the defaults must outlive the controller. Dictation is the controller's own
    // recorder's unless `services` stops another.
    FloatingPanelController(CommandBarStores stores, UserDefaults &defaults, CommandBarServices services,
                            PanelDesktop desktop = {}, QObject *parent = nullptr);
    ~FloatingPanelController() override;

    FloatingPanel &panel() const
    {
        return *m_panel;
    }
    CommandBarViewModel &viewModel() const
    {
        return *m_viewModel;
    }
    PanelRouter &router() const
    {
        return *m_router;
    }
    VoiceRecorder &voiceRecorder() const
    {
        return *m_voiceRecorder;
    }
    bool isVisible() const
    {
        return m_isVisible;
    }
    // The screen the panel is laid out for; it follows the router's screen on the next turn of the
    // event loop.
    PanelScreen screen() const;

    // Reads the text selected in the application in front for showWithSelection(), and knows the
    // window to paste into later. Without one the chat opens without a context. Not owned; it must
    // outlive the controller.
    void setSelectionCapture(SelectionCapture *capture)
    {
        m_selection = capture;
    }
    // The panel's shortcuts, served while the panel shows the chat, and the store and global grabs
    // that the cheat sheet and the settings show and change. None is owned; each must outlive the
    // controller.
    void setShortcuts(ShortcutManager *manager, ShortcutStore *store, GlobalShortcutService *global);
    // The window that was in front when the panel last opened, for pasting an answer into; 0 for none.
    quint32 pasteTarget() const
    {
        return m_pasteTarget;
    }

    // Unless onboarding is under way: the text replaces the chat input, and the chat shows.
    void showWithInput(const QString &text);
    // A starter prompt from the settings: as showWithInput(), and nothing for an empty text.
    void fillChatInput(const QString &text);
    // Shows the onboarding when it has not been completed.
    void showOnboardingIfNeeded();
    // False, after bringing the onboarding forward, while an onboarding is under way.
    bool proceedUnlessOnboarding();
    // Takes the current selection as context and shows the chat. The selection is read while the
    // other application is still in front; a synthetic copy has typed its keys before the panel
    // shows, and its text becomes the context when it comes, unless the panel was hidden meanwhile.
    void showWithSelection();
    // Opens the chat switcher over the chat, or closes it when it is open; nothing on the other
    // screens.
    void toggleSwitcher();

public Q_SLOTS:
    void toggle();
    // Brings the panel to the front with the keyboard; a hidden panel is placed anew first.
    void show();
    // Hides the panel and settles the view model; the onboarding cannot be hidden.
    void hide();

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    // What hiding does besides taking the window off the screen.
    void settleHidden();
    void screenDidChange(PanelScreen screen);
    // Serves the panel's shortcuts exactly while the panel shows the chat.
    void updateShortcutAttachment();
    void showChatWithContext(const QString &context, quint32 userTime = 0);
    // show(), with the X server time of the user's action where it is known.
    void present(quint32 userTime);
    void apply(const PanelKeys::Decision &decision);

    CommandBarStores m_stores;
    UserDefaults &m_defaults;
    PanelRouter *m_router = nullptr;  // a child
    VoiceRecorder *m_voiceRecorder = nullptr;  // a child, the microphone button's
    CommandBarViewModel *m_viewModel = nullptr;  // a child
    SlashCommandListModel *m_slashCommands = nullptr;  // a child, the palette's rows
    SettingsEnvironment *m_settingsEnvironment = nullptr;  // a child, what the settings screen works with
    QList<QMetaObject::Connection> m_connections;  // the view model's subscriptions
    std::unique_ptr<FloatingPanel> m_panel;  // goes before the objects its views bind to
    bool m_isVisible = false;
    SelectionCapture *m_selection = nullptr;
    ShortcutManager *m_shortcuts = nullptr;
    ShortcutGuide *m_shortcutGuide = nullptr;  // a child
    quint32 m_pasteTarget = 0;
    // A selection is being read; the hot key waits for it.
    bool m_capturing = false;
    // Counts the showings, so that a copy that comes late finds out whether its showing still lasts.
    quint64 m_showing = 0;
};
