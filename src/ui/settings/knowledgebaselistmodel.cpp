/*
 * Mirrors the store's bases in m_rows and serves them to QML. Names, paths and counts come from
 * that copy, while the active mark and the wiki state are looked up at each read. A change of the
 * bases therefore goes through takeBases(), which renews the copy, and the other store signals
 * need only refreshRole(), which makes views read one role again.
 */
#include "knowledgebaselistmodel.h"

#include "wikiingestservice.h"

#include <QFileInfo>

KnowledgeBaseListModel::KnowledgeBaseListModel(KnowledgeStore &store, QObject *parent)
    : QAbstractListModel(parent), m_store(store), m_rows(store.bases())
{
    connect(&store, &KnowledgeStore::basesChanged, this, &KnowledgeBaseListModel::takeBases);
    connect(&store, &KnowledgeStore::activeKBIdChanged, this, [this] { refreshRole(IsActiveRole); });
    connect(&store, &KnowledgeStore::wikiBuildPagesWrittenChanged, this, [this] { refreshRole(HasWikiRole); });
    connect(&store, &KnowledgeStore::isWikiBuildingChanged, this, [this] { refreshRole(HasWikiRole); });
}

void KnowledgeBaseListModel::takeBases()
{
    const QList<KnowledgeBase> next = m_store.bases();
    // The sizes are compared first because this form of std::equal would read past the end of a
    // shorter m_rows. Ids must match in order: a renamed base keeps the rows, while A, B turning
    // into B, A resets the model.
    const bool sameRows = next.size() == m_rows.size()
        && std::equal(next.cbegin(), next.cend(), m_rows.cbegin(),
                      [](const KnowledgeBase &a, const KnowledgeBase &b) { return a.id == b.id; });
    if (sameRows) {
        // A count or a name changed: the rows stay, so a hovered row keeps its buttons.
        m_rows = next;
        // Two empty lists also count as the same rows, and index(0) would then be invalid.
        if (!m_rows.isEmpty())
            Q_EMIT dataChanged(index(0), index(int(m_rows.size()) - 1));
        return;
    }
    beginResetModel();
    m_rows = next;
    endResetModel();
    // Also emitted when the bases were only reordered or one was exchanged for another, with the
    // count unchanged.
    Q_EMIT countChanged();
}

void KnowledgeBaseListModel::refreshRole(int role)
{
    // Spans all rows because a new active base alters two of them, the one that loses the mark and
    // the one that gains it.
    if (!m_rows.isEmpty())
        Q_EMIT dataChanged(index(0), index(int(m_rows.size()) - 1), {role});
}

std::optional<KnowledgeBase> KnowledgeBaseListModel::base(const QString &baseId) const
{
    const QUuid id(baseId);
    for (const KnowledgeBase &row : m_rows) {
        if (row.id == id)
            return row;
    }
    return std::nullopt;
}

bool KnowledgeBaseListModel::hasWiki(const QUuid &baseId) const
{
    return QFileInfo::exists(WikiIngestService::indexURL(baseId, m_store.knowledgeDirectory()));
}

int KnowledgeBaseListModel::rowCount(const QModelIndex &parent) const
{
    return parent.isValid() ? 0 : int(m_rows.size());
}

QVariant KnowledgeBaseListModel::data(const QModelIndex &index, int role) const
{
    if (!index.isValid() || index.row() >= m_rows.size())
        return {};
    const KnowledgeBase &row = m_rows.at(index.row());
    switch (role) {
    case BaseIdRole:
        return row.id.toString(QUuid::WithoutBraces);
    case NameRole:
        return row.name;
    case SourcePathRole:
        return row.sourcePath;
    case FileCountRole:
        return row.fileCount;
    case FilesTextRole:
        // No singular form: "1 files", as the page has always read.
        return QString::number(row.fileCount) + QStringLiteral(" files");
    case IsActiveRole:
        return m_store.activeKBId() == row.id;
    case HasWikiRole:
        return hasWiki(row.id);
    default:
        return {};
    }
}

QHash<int, QByteArray> KnowledgeBaseListModel::roleNames() const
{
    return {{BaseIdRole, "baseId"},       {NameRole, "name"},           {SourcePathRole, "sourcePath"},
            {FileCountRole, "fileCount"}, {FilesTextRole, "filesText"}, {IsActiveRole, "isActive"},
            {HasWikiRole, "hasWiki"}};
}
