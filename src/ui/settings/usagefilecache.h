#pragma once

#include "answerusagereader.h"

#include <QHash>
#include <QList>
#include <QMutex>
#include <QString>
#include <QStringList>

#include <memory>
#include <optional>

// What the usage statistics read of each chat file, kept by the file's modification time and
// size, so that a later computation reads only the chats that changed since. Safe to use from any
// thread; computations that overlap take their turns.
class UsageFileCache {
public:
    using Answers = std::optional<QList<AnswerUsage>>;  // none: the file does not read

    // The one the usage page keeps for the application's life.
    static std::shared_ptr<UsageFileCache> shared();

    // The answers of each file, in the order given. Files that are new or changed are read, in
    // parallel; files no longer given are forgotten.
    QList<Answers> answersOf(const QStringList &paths);
    // How many files the last call read rather than took from what it kept.
    qsizetype lastReadCount() const;

private:
    struct Stamp {
        qint64 modified = -1;  // nanoseconds since the epoch
        qint64 size = -1;

        friend bool operator==(const Stamp &, const Stamp &) = default;
    };
    struct Entry {
        Stamp stamp;
        Answers answers;
    };
    static Stamp stampOf(const QString &path);

    mutable QMutex m_lock;
    QHash<QString, Entry> m_entries;
    qsizetype m_lastReadCount = 0;
};
