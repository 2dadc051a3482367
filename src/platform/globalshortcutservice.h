#pragma once

#include "globalhotkeybackend.h"
#include "keycombination.h"
#include "shortcutname.h"

#include <QHash>
#include <QObject>
#include <QString>

#include <functional>
#include <memory>
#include <optional>

class ShortcutStore;

// Named system-wide shortcuts: each registered name is grabbed with the combination the store holds
// for it, grabbed again when that changes, and its handler runs when the combination is released.
// A grab that the desktop refuses (taken by another application, no global grab on this session) is
// reported through grabFailed() and errorString(); the name then simply does not fire.
class GlobalShortcutService : public QObject {
    Q_OBJECT
public:
    // The store is not owned and must outlive the service.
    GlobalShortcutService(ShortcutStore *store, std::unique_ptr<GlobalHotKeyBackend> backend,
                          QObject *parent = nullptr);
    ~GlobalShortcutService() override;

    // Runs `handler` each time the name's combination is released, while `context` lives.
    void onKeyUp(const ShortcutName &name, QObject *context, std::function<void()> handler);

    std::optional<KeyCombination> combination(const ShortcutName &name) const;
    // "Ctrl+Shift+Space"; empty when the name has no combination.
    QString displayText(const ShortcutName &name) const;
    QString displayText(const KeyCombination &combination) const;
    // Why the name's combination is not grabbed, empty when it is (or when it has none).
    QString errorString(const ShortcutName &name) const;
    bool isGlobalGrabAvailable() const;
    // While suspended nothing is grabbed, so that the keys reach the focused window: for recording a
    // combination that is grabbed now. Resuming grabs what the store holds by then.
    void setSuspended(bool suspended);
    bool isSuspended() const
    {
        return m_suspended;
    }

    GlobalHotKeyBackend *backend() const
    {
        return m_backend.get();
    }

Q_SIGNALS:
    void keyDown(const QString &name);
    void keyUp(const QString &name);
    void grabFailed(const QString &name, const QString &message);

private:
    struct Entry {
        ShortcutName name;
        std::optional<KeyCombination> grabbed;
        QString error;
    };

    void regrab(const QString &rawName);
    void dispatch(const KeyCombination &combination, bool released);

    ShortcutStore *m_store;
    std::unique_ptr<GlobalHotKeyBackend> m_backend;
    QHash<QString, Entry> m_entries;
    bool m_suspended = false;
};
