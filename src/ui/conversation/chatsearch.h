#pragma once

#include "gramfilter.h"
#include "searchfolding.h"
#include "threadindexentry.h"

#include <QDateTime>
#include <QHash>
#include <QList>
#include <QString>
#include <QStringList>
#include <QUuid>
#include <optional>

// Finds stored chats by the words of a query: by their titles (every query word begins a word
// of the title) or by the text of their messages (every query word occurs in it, also inside a
// word). A chat found by its messages comes with a one-line snippet around the first hit.
//
// It keeps the searchable text of each chat it has read, for as long as the chat's index entry
// keeps the same `updatedAt`, so that typing does not read the chat files again. Not thread-safe:
// one thread at a time (ChatSearchService runs it on a worker of its own).
class ChatSearch {
public:
    struct Match {
        QUuid id;
        std::optional<QString> snippet;  // none for title matches and for queries without words

        friend bool operator==(const Match &, const Match &) = default;
    };

    // The longest snippet, without its leading "…", and how far it reaches back before the hit.
    static constexpr qsizetype snippetLength = 120;
    static constexpr qsizetype snippetLead = 40;
    // How far past the start a blank may lie for the snippet to begin after it.
    static constexpr qsizetype snippetWordReach = 19;

    // `threadsFolder` holds the chat files, one "<UPPER-CASE UUID>.json" per chat.
    explicit ChatSearch(QString threadsFolder);

    // The matching chats among `entries`: the title matches in the given order, then the content
    // matches in the given order. A query without words gives every entry, without snippets, and
    // reads nothing. Chats whose titles match are never read.
    QList<Match> search(const QString &query, const QList<ThreadIndexEntry> &entries);

    // The searchable text of a chat: the contents of its messages but system messages and tool
    // results, joined by line feeds. A file that is missing or does not read counts as a chat
    // without messages.
    QString cachedText(const ThreadIndexEntry &entry);

    // The snippet of `text` around the hit that starts at code unit `hit`.
    static QString snippet(const QString &text, qsizetype hit);

private:
    struct Text {
        QDateTime updated;
        QString text;
        SearchFolding::FoldedText folded;
        GramFilter grams;  // of the folded text
    };

    // The snippet found within text[from, to), or none when a walk reached an edge of the window
    // that is not an end of the text.
    static std::optional<QString> snippetWithin(const QString &text, qsizetype from, qsizetype to, qsizetype hit);
    const Text &textOf(const ThreadIndexEntry &entry);
    // Where the first word first occurs in the folded text, when every word occurs in it.
    static std::optional<qsizetype> contentHit(const Text &text, const QList<QByteArray> &needles);
    Text readText(const ThreadIndexEntry &entry) const;
    const QStringList &titleWords(const ThreadIndexEntry &entry);
    // Builds the texts of `entries` that are not cached for their `updatedAt`, several at once.
    // Searches and the reading of texts use the process's thread pool.
    void prepareTexts(const QList<const ThreadIndexEntry *> &entries);

    QString m_folder;
    QHash<QUuid, Text> m_cache;
    QHash<QString, QStringList> m_titleWords;  // by title
};
