/*
 * Turns a settings entry into the combination in force and writes the user's changes back. Reading
 * takes the entry's text through KeyCombination::fromJson(), with the name's default as the way
 * out; both writers first let keepUnreadableValue() copy text that does not parse, then write,
 * sync and announce the name. A listener that asks combination() from changed() thus already gets
 * the new state.
 */
#include "shortcutstore.h"

#include <QDateTime>
#include <QSettings>
#include <QStringList>
#include <QVariant>

namespace {
// INI has no types: a hand-edited value with commas and no quotes comes back as a list.
QString storedText(const QVariant &value)
{
    if (value.metaType().id() == QMetaType::QStringList)
        return value.toStringList().join(QLatin1Char(','));
    return value.toString();
}
}  // namespace

ShortcutStore::ShortcutStore(QSettings *defaults, QObject *parent) : QObject(parent), m_defaults(defaults) {}

QString ShortcutStore::keyFor(const ShortcutName &name)
{
    return keyPrefix + name.rawValue();
}

std::optional<KeyCombination> ShortcutStore::combination(const ShortcutName &name) const
{
    const QString key = keyFor(name);
    if (!m_defaults->contains(key))
        return name.defaultCombination();
    const QString text = storedText(m_defaults->value(key)).trimmed();
    if (text.isEmpty())
        return std::nullopt;
    if (auto stored = KeyCombination::fromJson(text.toUtf8()))
        return stored;
    return name.defaultCombination();
}

void ShortcutStore::setCombination(const ShortcutName &name, std::optional<KeyCombination> combination)
{
    const QString key = keyFor(name);
    // Must come before setValue(), which overwrites the text to be kept.
    keepUnreadableValue(key);
    m_defaults->setValue(key, combination ? QString::fromUtf8(combination->toJson()) : QString());
    m_defaults->sync();
    Q_EMIT changed(name.rawValue());
}

void ShortcutStore::reset(const ShortcutName &name)
{
    const QString key = keyFor(name);
    keepUnreadableValue(key);
    m_defaults->remove(key);
    m_defaults->sync();
    Q_EMIT changed(name.rawValue());
}

// Copies text that fromJson() rejects to a sibling key stamped with the UTC second; empty text
// means cleared, so it is not copied.
void ShortcutStore::keepUnreadableValue(const QString &key)
{
    if (!m_defaults->contains(key))
        return;
    const QString text = storedText(m_defaults->value(key)).trimmed();
    if (text.isEmpty() || KeyCombination::fromJson(text.toUtf8()))
        return;
    const QString stamp = QDateTime::currentDateTimeUtc().toString(QStringLiteral("yyyyMMdd'T'HHmmss'Z'"));
    m_defaults->setValue(key + QStringLiteral(".unreadable-") + stamp, text);
}
