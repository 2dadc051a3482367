#pragma once

#include "memory.h"

#include <QList>
#include <QObject>
#include <QString>
#include <QUuid>
#include <optional>

// The memories, newest first, kept in "memories.json" and offered to every system prompt.
// One store per process, on the GUI thread; each change is written at once on the storage queue.
class MemoryStore : public QObject {
    Q_OBJECT
    Q_PROPERTY(QList<Memory> memories READ memories WRITE setMemories NOTIFY memoriesChanged)

public:
    // Loads the file; a file that does not read gives an empty list and is set aside.
    explicit MemoryStore(QObject *parent = nullptr);

    const QList<Memory> &memories() const
    {
        return m_memories;
    }
    // Replaces the list without saving it.
    void setMemories(QList<Memory> memories);

    // Adds a memory at the front, unless one with the same text in any letter case exists.
    void add(const QString &content, MemoryCategory category);
    // Removes the memory with that id and saves, whether or not one matched.
    void remove(const QUuid &id);
    // Replaces a memory's text; its category, creation time and place stay.
    void update(const QUuid &id, const QString &content);
    // "## What I know about you" and one line per memory; none when there are no memories.
    std::optional<QString> promptSection() const;

Q_SIGNALS:
    void memoriesChanged();

private:
    void save();

    QList<Memory> m_memories;
};
