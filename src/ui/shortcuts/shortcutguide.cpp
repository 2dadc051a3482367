/*
 * Stands between the views and the two shortcut objects: a name is looked up first, its
 * combination is read from or written to the store, and the service supplies display texts and
 * errors. Writing emits nothing here; the store's own signal comes back through the connection
 * made in setShortcuts, and the line models then read again. A recording suspends the service, so
 * it has to be ended while that service is still the current one.
 */
#include "shortcutguide.h"

#include "globalshortcutservice.h"
#include "shortcutnames.h"
#include "shortcutstore.h"

namespace {
const QString none = QStringLiteral("—");

bool isModifierKey(int key)
{
    switch (key) {
    case Qt::Key_Shift:
    case Qt::Key_Control:
    case Qt::Key_Alt:
    case Qt::Key_AltGr:
    case Qt::Key_Meta:
    case Qt::Key_Super_L:
    case Qt::Key_Super_R:
    case Qt::Key_Hyper_L:
    case Qt::Key_Hyper_R:
    case Qt::Key_CapsLock:
    case Qt::Key_NumLock:
    case Qt::Key_ScrollLock:
        return true;
    default:
        return false;
    }
}
}  // namespace

ShortcutGuide::ShortcutGuide(QObject *parent) : QObject(parent)
{
    m_cheatSheet = new ShortcutSectionModel(ShortcutSectionModel::Kind::CheatSheet, *this, this);
    m_settingsSections = new ShortcutSectionModel(ShortcutSectionModel::Kind::Settings, *this, this);
}

ShortcutGuide::~ShortcutGuide()
{
    // Resumes the service, which the guide does not own and which would otherwise stay suspended
    // after it.
    setRecording(false);
}

void ShortcutGuide::setShortcuts(ShortcutStore *store, GlobalShortcutService *service)
{
    // Comes before m_service is replaced, since setRecording resumes whichever service it finds
    // there.
    setRecording(false);
    // Without this, handing over the same store again would deliver each of its changes twice.
    for (const QMetaObject::Connection &connection : std::as_const(m_connections))
        disconnect(connection);
    m_connections.clear();
    m_store = store;
    m_service = service;
    if (m_store)
        m_connections << connect(m_store, &ShortcutStore::changed, this, &ShortcutGuide::changed);
    if (m_service)
        m_connections << connect(m_service, &GlobalShortcutService::grabFailed, this, &ShortcutGuide::changed);
    Q_EMIT changed();
}

void ShortcutGuide::setRecording(bool recording)
{
    if (m_recording == recording)
        return;
    m_recording = recording;
    if (m_service)
        m_service->setSuspended(recording);
    Q_EMIT recordingChanged();
    Q_EMIT changed();
}

QString ShortcutGuide::keysOf(const QString &name) const
{
    const ShortcutName *shortcut = ShortcutNames::find(name);
    if (!shortcut || !m_store || !m_service)
        return none;
    const std::optional<KeyCombination> combination = m_store->combination(*shortcut);
    return combination ? m_service->displayText(*combination) : none;
}

QStringList ShortcutGuide::keyCapsOf(const QString &name) const
{
    const ShortcutName *shortcut = ShortcutNames::find(name);
    if (!shortcut || !m_store || !m_service)
        return {};
    const std::optional<KeyCombination> combination = m_store->combination(*shortcut);
    if (!combination)
        return {};
    // The display text is the modifiers' text, then the key's name, which may itself be "+".
    const QString modifiers = combination->modifierText();
    // For "Ctrl+Shift+Space" the modifiers' text "Ctrl+Shift+" splits into two caps and the rest,
    // "Space", is the third. Splitting the whole text instead would lose the key of "Ctrl++".
    QStringList caps = modifiers.split(QLatin1Char('+'), Qt::SkipEmptyParts);
    const QString text = m_service->displayText(*combination);
    const QString key = text.startsWith(modifiers) ? text.mid(modifiers.size()) : QString();
    if (!key.isEmpty())
        caps << key;
    return caps;
}

QString ShortcutGuide::problemOf(const QString &name) const
{
    const ShortcutName *shortcut = ShortcutNames::find(name);
    return shortcut && m_service ? m_service->errorString(*shortcut) : QString();
}

bool ShortcutGuide::record(const QString &name, quint32 keyCode, int modifiers, int key, const QString &text)
{
    const ShortcutName *shortcut = ShortcutNames::find(name);
    if (!shortcut || !m_store || keyCode == 0 || isModifierKey(key))
        return false;
    const quint32 mask = KeyCombination::modifiersOf(Qt::KeyboardModifiers(modifiers));
    // A key that types, alone or with Shift, would stop typing it.
    const bool types = !text.isEmpty() && text.at(0).isPrint();
    // Shift+A types "A" and is refused; Ctrl+A passes, and so does F5 alone, as it types no text.
    if (types && !(mask & (KeyCombination::Control | KeyCombination::Alt | KeyCombination::Meta)))
        return false;
    m_store->setCombination(*shortcut, KeyCombination{keyCode, mask});
    return true;
}

void ShortcutGuide::clear(const QString &name)
{
    if (const ShortcutName *shortcut = ShortcutNames::find(name); shortcut && m_store)
        m_store->setCombination(*shortcut, std::nullopt);
}
