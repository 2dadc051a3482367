/*
 * Keeps the backend's grabs in step with the store and turns its presses and releases into signals
 * that carry a shortcut's name. Grabbing happens only in regrab(), which runs when a name is first
 * registered, when the store reports a change and when suspension is switched. dispatch() goes the
 * other way, from a combination to the names that hold it.
 */
#include "globalshortcutservice.h"

#include "shortcutstore.h"

#include <utility>

GlobalShortcutService::GlobalShortcutService(ShortcutStore *store, std::unique_ptr<GlobalHotKeyBackend> backend,
                                             QObject *parent)
    : QObject(parent), m_store(store), m_backend(std::move(backend))
{
    connect(m_store, &ShortcutStore::changed, this, &GlobalShortcutService::regrab);
    connect(m_backend.get(), &GlobalHotKeyBackend::pressed, this,
            [this](const KeyCombination &combination) { dispatch(combination, false); });
    connect(m_backend.get(), &GlobalHotKeyBackend::released, this,
            [this](const KeyCombination &combination) { dispatch(combination, true); });
}

GlobalShortcutService::~GlobalShortcutService()
{
    // m_backend is still alive here, because members are destroyed after the destructor's body.
    for (const Entry &entry : std::as_const(m_entries)) {
        if (entry.grabbed)
            m_backend->ungrab(*entry.grabbed);
    }
}

void GlobalShortcutService::onKeyUp(const ShortcutName &name, QObject *context, std::function<void()> handler)
{
    const QString rawName = name.rawValue();
    // The entry has to exist before regrab(), which ignores unknown names. Registering a name
    // again leaves its grab alone and just adds another handler.
    if (!m_entries.contains(rawName)) {
        m_entries.insert(rawName, Entry{name, std::nullopt, {}});
        regrab(rawName);
    }
    // keyUp is shared by all names, so each handler compares the name that fired with its own.
    connect(this, &GlobalShortcutService::keyUp, context,
            [rawName, handler = std::move(handler)](const QString &fired) {
                if (fired == rawName)
                    handler();
            });
}

std::optional<KeyCombination> GlobalShortcutService::combination(const ShortcutName &name) const
{
    return m_store->combination(name);
}

QString GlobalShortcutService::displayText(const ShortcutName &name) const
{
    const auto current = combination(name);
    return current ? displayText(*current) : QString();
}

QString GlobalShortcutService::displayText(const KeyCombination &combination) const
{
    return combination.modifierText() + m_backend->keyName(combination.keyCode);
}

QString GlobalShortcutService::errorString(const ShortcutName &name) const
{
    const auto it = m_entries.constFind(name.rawValue());
    return it == m_entries.cend() ? QString() : it->error;
}

bool GlobalShortcutService::isGlobalGrabAvailable() const
{
    return m_backend->isSupported();
}

void GlobalShortcutService::setSuspended(bool suspended)
{
    if (m_suspended == suspended)
        return;
    m_suspended = suspended;
    // Works on a copy of the keys, since regrab() can emit grabFailed() and a receiver may
    // register further names meanwhile.
    const QList<QString> names = m_entries.keys();
    for (const QString &rawName : names)
        regrab(rawName);
}

void GlobalShortcutService::regrab(const QString &rawName)
{
    auto it = m_entries.find(rawName);
    if (it == m_entries.end())
        return;
    const auto wanted = m_suspended ? std::nullopt : m_store->combination(it->name);
    // An entry with an error is not skipped even if nothing else changed, so a refused grab is
    // tried again, and its old error is cleared when no combination is wanted any more.
    if (it->grabbed == wanted && it->error.isEmpty())
        return;
    if (it->grabbed)
        m_backend->ungrab(*it->grabbed);
    it->grabbed.reset();
    it->error.clear();
    if (!wanted)
        return;
    const GlobalHotKeyBackend::GrabResult result = m_backend->grab(*wanted);
    if (result.ok) {
        it->grabbed = wanted;
        return;
    }
    // Stored before the signal so that a receiver calling errorString() already sees it. `it` must
    // not be used after the signal, as a receiver may change m_entries.
    it->error = result.error;
    Q_EMIT grabFailed(rawName, result.error);
}

void GlobalShortcutService::dispatch(const KeyCombination &combination, bool released)
{
    QList<QString> names;
    for (auto it = m_entries.cbegin(); it != m_entries.cend(); ++it) {
        // An entry without a grab holds an empty optional, which equals no combination, so refused
        // and suspended names do not fire.
        if (it->grabbed == combination)
            names << it.key();
    }
    // A handler may change the shortcuts, so the names are collected first.
    for (const QString &rawName : std::as_const(names)) {
        if (released)
            Q_EMIT keyUp(rawName);
        else
            Q_EMIT keyDown(rawName);
    }
}
