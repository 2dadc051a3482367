/*
 * Runs registered actions for keys pressed in one window. attach() puts an event filter on that
 * window, and each key press there goes to handle(), which tries the entries in the order they
 * were registered and runs the first that matches. Combinations are asked of the store at each
 * press, so a changed shortcut works without registering again.
 */
#include "shortcutmanager.h"

#include "shortcutstore.h"

#include <QKeyEvent>
#include <QWindow>

ShortcutManager::ShortcutManager(ShortcutStore *store, QObject *parent) : QObject(parent), m_store(store) {}

ShortcutManager::~ShortcutManager()
{
    detach();
}

void ShortcutManager::registerShortcut(const ShortcutName &name, Condition when, Action perform)
{
    // A known name is replaced in place, which keeps its rank in the order handle() tries.
    for (Entry &entry : m_entries) {
        if (entry.name == name) {
            entry = Entry{name, std::move(when), std::move(perform)};
            return;
        }
    }
    m_entries.append(Entry{name, std::move(when), std::move(perform)});
}

void ShortcutManager::attach(QWindow *window)
{
    if (m_window == window && m_monitoring)
        return;
    // The old window loses the filter before the new one gets it, so one window at most is
    // watched.
    if (m_window && m_monitoring)
        m_window->removeEventFilter(this);
    m_window = window;
    m_monitoring = window != nullptr;
    if (window)
        window->installEventFilter(this);
}

void ShortcutManager::detach()
{
    if (m_window && m_monitoring)
        m_window->removeEventFilter(this);
    m_window = nullptr;
    m_monitoring = false;
}

KeyCombination ShortcutManager::combinationOf(const QKeyEvent &event)
{
    // The native scan code stands for the physical key, so a match does not depend on the keyboard
    // layout.
    return KeyCombination{event.nativeScanCode(), KeyCombination::modifiersOf(event.modifiers())};
}

bool ShortcutManager::handle(const QWindow *window, const QKeyEvent &event)
{
    if (!m_window || window != m_window || event.type() != QEvent::KeyPress)
        return false;
    const KeyCombination pressed = combinationOf(event);
    // 0 means the event carries no scan code; without this test, such a press with no modifiers
    // would equal a default KeyCombination.
    if (pressed.keyCode == 0)
        return false;
    // An action may register or attach anew, so the entries are walked by copy.
    const QList<Entry> entries = m_entries;
    for (const Entry &entry : entries) {
        // A condition that says no only skips this entry; a later one with the same combination
        // can still take the press.
        if (m_store->combination(entry.name) != pressed || (entry.condition && !entry.condition()))
            continue;
        if (entry.action)
            entry.action();
        // The press counts as handled even when the entry has no action, and the filter then keeps
        // it from the window.
        return true;
    }
    return false;
}

bool ShortcutManager::eventFilter(QObject *watched, QEvent *event)
{
    if (event->type() == QEvent::KeyPress && watched == m_window)
        return handle(m_window, *static_cast<QKeyEvent *>(event));
    return QObject::eventFilter(watched, event);
}
