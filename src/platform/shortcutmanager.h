#pragma once

#include "keycombination.h"
#include "shortcutname.h"

#include <QList>
#include <QObject>
#include <QPointer>
#include <QWindow>

#include <functional>
#include <optional>

class QKeyEvent;
class ShortcutStore;

// The panel's shortcuts: an action per name, and for some names a condition, matched against the
// key presses of the one window it is attached to. A press matches a name when it is the name's
// combination as the store holds it at that moment (so a re-recorded one applies from the next
// press): the same physical key, by its X11 keycode whatever the layout prints on it, and exactly
// its Ctrl, Alt, Shift and Meta; Caps Lock, Num Lock and the keypad never matter. The first name,
// in registration order, that matches and whose condition holds runs its action, and the key is
// swallowed; every other key goes on. Held keys act again on each repeat. Lives on the GUI thread.
class ShortcutManager : public QObject {
    Q_OBJECT
public:
    using Action = std::function<void()>;
    using Condition = std::function<bool()>;

    // The store is not owned and must outlive the manager.
    explicit ShortcutManager(ShortcutStore *store, QObject *parent = nullptr);
    ~ShortcutManager() override;

    // Replaces the name's action and condition; without a condition the name acts on every match.
    void registerShortcut(const ShortcutName &name, Condition when, Action perform);
    void registerShortcut(const ShortcutName &name, Action perform)
    {
        registerShortcut(name, {}, std::move(perform));
    }

    // Serves the window's key presses. Attaching again only changes the window.
    void attach(QWindow *window);
    // Serves no window; harmless when not attached.
    void detach();
    QWindow *attachedWindow() const
    {
        return m_window;
    }

    // Whether the key press, sent to `window`, ran an action.
    bool handle(const QWindow *window, const QKeyEvent &event);
    // The combination of a key press: its keycode and the four modifiers that count.
    static KeyCombination combinationOf(const QKeyEvent &event);

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    struct Entry {
        ShortcutName name;
        Condition condition;
        Action action;
    };

    ShortcutStore *m_store;
    QList<Entry> m_entries;
    QPointer<QWindow> m_window;
    bool m_monitoring = false;
};
