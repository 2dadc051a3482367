#include "knowledgestore.h"

KnowledgeStore::KnowledgeStore(QObject *parent) : QObject(parent) {}

void KnowledgeStore::setActiveKBId(std::optional<QUuid> id)
{
    m_activeKBId = id;
    Q_EMIT activeKBIdChanged();
}

QList<SearchIndex::Source> KnowledgeStore::searchSources() const
{
    return {};
}

SearchIndex &KnowledgeStore::searchIndex() const
{
    return SearchIndex::shared();
}

QStringList KnowledgeStore::cachedInlinedPaths() const
{
    return {};
}

void KnowledgeStore::updateWiki(const QString &, const QString &, SettingsStore &)
{
    // No active base, so no wiki to update.
}
