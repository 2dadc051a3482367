/*
 * Holds the list of memories in m_memories, loads it once at construction and turns it into a
 * section of prompt text. The methods add, remove and update change the list, signal
 * memoriesChanged and then save the whole list; setMemories signals without saving.
 */
#include "memorystore.h"

#include "apppaths.h"
#include "jsonwriter.h"

#include <QStringList>
#include <algorithm>

namespace {

// Full lower-casing, compared by canonical equivalence.
QString duplicateKey(const QString &content)
{
    // "CAFÉ" written with a combining accent and "café" with a single accented letter give the
    // same key. Spaces and punctuation still count as differences.
    return content.toLower().normalized(QString::NormalizationForm_C);
}

}  // namespace

MemoryStore::MemoryStore(QObject *parent) : QObject(parent)
{
    if (std::optional<QList<Memory>> stored
        = JsonWriter::readStoredFile(AppPaths::memoriesFile(), &Memory::listFromBytes))
        m_memories = std::move(*stored);
}

void MemoryStore::setMemories(QList<Memory> memories)
{
    m_memories = std::move(memories);
    Q_EMIT memoriesChanged();
}

void MemoryStore::save()
{
    writeJSONAsync(m_memories, AppPaths::memoriesFile());
}

void MemoryStore::add(const QString &content, MemoryCategory category)
{
    const QString key = duplicateKey(content);
    const bool known = std::any_of(m_memories.cbegin(), m_memories.cend(),
                                   [&](const Memory &memory) { return duplicateKey(memory.content) == key; });
    // A duplicate leaves the existing memory as it is, with its old category and dates, and causes
    // neither a signal nor a save.
    if (known)
        return;
    const QDateTime now = QDateTime::currentDateTimeUtc();
    // Prepending keeps the newest first. Both dates take the same instant, so they are equal until
    // the text is updated.
    m_memories.prepend(Memory{QUuid::createUuid(), content, category, now, now, 0});
    Q_EMIT memoriesChanged();
    save();
}

void MemoryStore::remove(const QUuid &id)
{
    if (m_memories.removeIf([&](const Memory &memory) { return memory.id == id; }) > 0)
        Q_EMIT memoriesChanged();
    save();
}

void MemoryStore::update(const QUuid &id, const QString &content)
{
    const auto memory = std::find_if(m_memories.begin(), m_memories.end(), [&](const Memory &m) { return m.id == id; });
    // An unknown id ends here without a signal or a save.
    if (memory == m_memories.end())
        return;
    memory->content = content;
    memory->updatedAt = QDateTime::currentDateTimeUtc();
    Q_EMIT memoriesChanged();
    save();
}

// A single Fact memory "Likes tea" gives the heading, a line break and "- [Fact] Likes tea", with
// no line break at the end.
std::optional<QString> MemoryStore::promptSection() const
{
    if (m_memories.isEmpty())
        return std::nullopt;
    QStringList lines;
    lines.reserve(m_memories.size());
    for (const Memory &memory : m_memories)
        lines.append(QStringLiteral("- [") + MemoryCategories::displayName(memory.category) + QStringLiteral("] ")
                     + memory.content);
    return QStringLiteral("## What I know about you\n") + lines.join(QLatin1Char('\n'));
}
