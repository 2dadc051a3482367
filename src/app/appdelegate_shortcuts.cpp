// The panel's shortcuts and what they do, and the insert-at-cursor sequence that one of them starts.

#include "appdelegate.h"

#include "barstate.h"
#include "commandbarviewmodel.h"
#include "floatingpanelcontroller.h"
#include "richcopy.h"
#include "selectioncapture.h"
#include "shortcutmanager.h"
#include "shortcutnames.h"
#include "whenfinished.h"

#include <QClipboard>
#include <QGuiApplication>
#include <QMimeData>
#include <QPointer>

namespace {
// One row of the table in setupPanelShortcuts: which shortcut, when it applies and what it does.
struct PanelShortcut {
    const ShortcutName &name;
    // Asked at the key press; none for a shortcut that always acts.
    bool (*when)(CommandBarViewModel &);
    // A plain function pointer, so the lambdas in the table cannot capture anything; the
    // application, panel and view model are passed in at the key press.
    void (*perform)(AppDelegate &, FloatingPanelController &, CommandBarViewModel &);
};
}  // namespace

// Describes the shortcuts in a table, registers each with the manager and then hands the manager
// to the panel. It relies on bindToggleShortcut having made the shortcut store and the global
// shortcut service.
void AppDelegate::setupPanelShortcuts()
{
    if (!m_panelShortcuts)
        m_panelShortcuts = std::make_unique<ShortcutManager>(m_shortcutStore.get());
    using VM = CommandBarViewModel;
    using Panel = FloatingPanelController;
    // The lambdas are written inside a member function, which is what lets them call the private
    // pasteClipboardAsContext().
    const PanelShortcut shortcuts[] = {
        {ShortcutNames::pasteAsContext(), nullptr,
         [](AppDelegate &app, Panel &, VM &) { app.pasteClipboardAsContext(); }},
        {ShortcutNames::newChat(), nullptr, [](AppDelegate &, Panel &, VM &vm) { vm.startNewChat(false); }},
        {ShortcutNames::newTempChat(), nullptr, [](AppDelegate &, Panel &, VM &vm) { vm.startNewChat(true); }},
        {ShortcutNames::retryLast(), nullptr, [](AppDelegate &, Panel &, VM &vm) { vm.retryLast(); }},
        {ShortcutNames::stopGeneration(), [](VM &vm) { return vm.isStreaming(); },
         [](AppDelegate &, Panel &, VM &vm) { vm.stopGeneration(); }},
        {ShortcutNames::cycleThreadNext(), nullptr, [](AppDelegate &, Panel &, VM &vm) { vm.cycleThread(1); }},
        {ShortcutNames::cycleThreadPrev(), nullptr, [](AppDelegate &, Panel &, VM &vm) { vm.cycleThread(-1); }},
        {ShortcutNames::chatSwitcher(), nullptr, [](AppDelegate &, Panel &panel, VM &) { panel.toggleSwitcher(); }},
        {ShortcutNames::closePanel(), nullptr, [](AppDelegate &, Panel &panel, VM &) { panel.hide(); }},
        {ShortcutNames::copyLastResponse(), nullptr,
         [](AppDelegate &, Panel &, VM &vm) {
             // The test sits in the action and not in the condition column, so the shortcut counts
             // as always acting; a press while the bar is not in its Done state, or without an
             // answer, copies nothing.
             const std::optional<QString> answer = vm.lastAssistantText();
             if (vm.state().kind() == BarState::Kind::Done && answer)
                 copyAsRichText(*answer);
         }},
        {ShortcutNames::speakLastResponse(), nullptr, [](AppDelegate &, Panel &, VM &vm) { vm.speakLastResponse(); }},
        {ShortcutNames::insertAtCursor(), nullptr, [](AppDelegate &, Panel &, VM &vm) { vm.closePanelAndPaste(); }},
        {ShortcutNames::togglePin(), nullptr, [](AppDelegate &, Panel &, VM &vm) { vm.setIsPinned(!vm.isPinned()); }},
        {ShortcutNames::toggleSidebar(), nullptr,
         [](AppDelegate &, Panel &, VM &vm) { vm.setShowThreads(!vm.showThreads()); }},
        {ShortcutNames::cheatSheet(), nullptr,
         [](AppDelegate &, Panel &, VM &vm) { vm.setShowCheatSheet(!vm.showCheatSheet()); }},
    };
    QPointer<AppDelegate> self(this);
    for (const PanelShortcut &shortcut : shortcuts) {
        // Stays empty for a row without a condition, and is handed to the manager like that.
        ShortcutManager::Condition condition;
        if (shortcut.when) {
            // The function pointer is copied into the lambda, because the table is local and gone
            // by the time a key is pressed. The condition is false once the delegate or the panel
            // no longer exists.
            condition = [self, when = shortcut.when] {
                return self && self->m_panelController && when(self->m_panelController->viewModel());
            };
        }
        m_panelShortcuts->registerShortcut(shortcut.name, condition, [self, perform = shortcut.perform] {
            if (self && self->m_panelController)
                perform(*self, *self->m_panelController, self->m_panelController->viewModel());
        });
    }
    // Done after the loop, so the panel receives a manager that already knows every shortcut in
    // the table.
    if (m_panelController)
        m_panelController->setShortcuts(m_panelShortcuts.get(), m_shortcutStore.get(), m_shortcuts.get());
}

void AppDelegate::pasteClipboardAsContext()
{
    if (!m_selection)
        return;
    QPointer<AppDelegate> self(this);
    // The clipboard's text may arrive later, when the delegate could be gone, hence the guarded
    // pointer. Missing or empty text leaves the context unchanged.
    whenFinished(m_selection->clipboardText(), this, [self](const std::optional<QString> &text) {
        if (self && self->m_panelController && text && !text->isEmpty())
            self->m_panelController->viewModel().setContext(*text);
    });
}

// The steps depend on their order: copy the answer, read its plain form back, note the target
// window, hide the panel, and only then paste, when the panel no longer covers that window.
void AppDelegate::handleInsertAtCursor(const QString &answer)
{
    if (!m_panelController)
        return;
    copyAsRichText(answer);
    const QMimeData *copied = QGuiApplication::clipboard()->mimeData();
    // The plain text is taken from what was just copied, so both forms agree; the answer itself
    // serves when the clipboard offers no data.
    const QString plain = copied ? copied->text() : answer;
    // Read before hide(), so that nothing done while hiding can change which window is meant.
    const quint32 target = m_panelController->pasteTarget();
    m_panelController->hide();
    // Without a target, which is 0, or without selection capture nothing is pasted, but the panel
    // is hidden and the copy has been made, so the user can still paste by hand.
    if (m_selection && target)
        m_selection->pasteAtCursor(target, plain);
}
