#include "knowledgestore.h"

KnowledgeStore::KnowledgeStore(QObject *parent) : QObject(parent) {}

void KnowledgeStore::setActiveKBId(std::optional<QUuid> id)
{
    m_activeKBId = id;
    Q_EMIT activeKBIdChanged();
}

void KnowledgeStore::setBases(QList<KnowledgeBase> bases)
{
    m_bases = std::move(bases);
    Q_EMIT basesChanged();
}

std::optional<KnowledgeBase> KnowledgeStore::activeKB() const
{
    if (!m_activeKBId)
        return std::nullopt;
    for (const KnowledgeBase &base : m_bases) {
        if (base.id == *m_activeKBId)
            return base;
    }
    return std::nullopt;
}

QList<SearchIndex::Source> KnowledgeStore::searchSources() const
{
    const auto source = [](const KnowledgeBase &base) {
        return SearchIndex::Source{base.id.toString(QUuid::WithoutBraces).toUpper(), base.name, base.rootURL};
    };
    QList<SearchIndex::Source> sources;
    const std::optional<KnowledgeBase> active = activeKB();
    if (active)
        sources.append(source(*active));
    for (const KnowledgeBase &base : m_bases) {
        if (!active || base.id != active->id)
            sources.append(source(base));
    }
    return sources;
}

SearchIndex &KnowledgeStore::searchIndex() const
{
    return SearchIndex::shared();
}

QStringList KnowledgeStore::cachedInlinedPaths() const
{
    return {};
}

std::optional<QString> KnowledgeStore::cachedContextBlock() const
{
    // Put together by the context builder of the active base; there is none yet.
    return std::nullopt;
}

std::optional<QString> KnowledgeStore::yourNotesSection() const
{
    if (m_bases.isEmpty() || activeKB())
        return std::nullopt;
    QStringList lines;
    for (const KnowledgeBase &base : m_bases)
        lines.append(QStringLiteral("- %1 (%2 files)").arg(base.name).arg(base.fileCount));
    return QStringLiteral("## Your notes\nThe user's knowledge bases, searchable with kb_search:\n")
        + lines.join(QLatin1Char('\n'));
}

std::optional<QString> KnowledgeStore::noteLanguagesSection() const
{
    // Needs the languages detected while indexing; none are detected yet.
    return std::nullopt;
}

void KnowledgeStore::updateWiki(const QString &, const QString &, SettingsStore &)
{
    // No active base, so no wiki to update.
}
