#pragma once

#include "knowledgebase.h"
#include "searchindex.h"

#include <QList>
#include <QObject>
#include <QString>
#include <QStringList>
#include <QUuid>
#include <optional>

class SettingsStore;

// The user's knowledge bases and what the conversation takes from them: the sources offered to
// the knowledge tools, the documents the system prompt already carries, and the wiki kept up to
// date after answers. Lives on the GUI thread. With no knowledge base there is nothing to search,
// nothing inlined and no wiki to update.
class KnowledgeStore : public QObject {
    Q_OBJECT
    Q_PROPERTY(std::optional<QUuid> activeKBId READ activeKBId WRITE setActiveKBId NOTIFY activeKBIdChanged)

public:
    explicit KnowledgeStore(QObject *parent = nullptr);

    // The bases in the user's order.
    QList<KnowledgeBase> bases() const
    {
        return m_bases;
    }
    void setBases(QList<KnowledgeBase> bases);
    // The base whose id is the active id; none when no base is active or it is gone.
    std::optional<KnowledgeBase> activeKB() const;

    std::optional<QUuid> activeKBId() const
    {
        return m_activeKBId;
    }
    // Every assignment is announced, also of the same value; observers compare themselves.
    void setActiveKBId(std::optional<QUuid> id);

    // One source per knowledge base, the active one first; empty when there is none.
    QList<SearchIndex::Source> searchSources() const;
    SearchIndex &searchIndex() const;
    // The documents whose whole text the prompt's notes section inlines.
    QStringList cachedInlinedPaths() const;
    // The prompt's section for the active base, once it has been put together; none before.
    std::optional<QString> cachedContextBlock() const;
    // "## Your notes" with one line per base, while bases exist and none is active.
    std::optional<QString> yourNotesSection() const;
    // "## Note languages", when the notes are written in two or more languages.
    std::optional<QString> noteLanguagesSection() const;
    // Updates the active base's wiki from an answer when that base keeps one; returns at once.
    void updateWiki(const QString &question, const QString &answer, SettingsStore &settings);

Q_SIGNALS:
    void activeKBIdChanged();
    void basesChanged();

private:
    QList<KnowledgeBase> m_bases;
    std::optional<QUuid> m_activeKBId;
};
