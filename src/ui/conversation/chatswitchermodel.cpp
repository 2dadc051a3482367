/*
 * Turns the query and the store's index into list rows. A new query or store raises a generation
 * number and sends the query with the index to the search service; the answer replaces the rows
 * only while its number is still the newest. Rows keep just the chat's id and snippet, while title
 * and date are looked up in the live index through a map of positions, which has to be rebuilt at
 * each index change.
 */
#include "chatswitchermodel.h"

#include "chatsearchservice.h"
#include "objectbinding.h"
#include "relativedate.h"
#include "threadstore.h"

#include <algorithm>

namespace {
constexpr int emptyListHeight = 64;
constexpr int rowWithSnippet = 50;
constexpr int rowWithoutSnippet = 34;
constexpr int listPadding = 12;
constexpr int tallestList = 340;
constexpr int hintedRows = 9;
}  // namespace

ChatSwitcherModel::ChatSwitcherModel(QObject *parent) : QAbstractListModel(parent)
{
    m_dateRefresh.setInterval(RelativeDate::refreshMilliseconds);
    connect(&m_dateRefresh, &QTimer::timeout, this, [this] {
        if (rowCount() > 0)
            Q_EMIT dataChanged(index(0), index(rowCount() - 1), {DateRole});
    });
    m_dateRefresh.start();
}

// Generations start at 1, so 0 matches none of them. Each search shares ownership of the counter
// and can still read it after the model is gone.
ChatSwitcherModel::~ChatSwitcherModel()
{
    // A search still under way is not wanted any more.
    m_latest->store(0);
}

ThreadStore *ChatSwitcherModel::threadStore() const
{
    return m_threadStore;
}

void ChatSwitcherModel::setThreadStore(ThreadStore *store)
{
    if (!rebind(m_threadStore, store, this, [this](ThreadStore *threads) {
            connect(threads, &ThreadStore::indexChanged, this, &ChatSwitcherModel::noteIndex);
        }))
        return;
    // data() uses the positions as indexes into the store's list, so they have to fit the new
    // store before a listener reads a row.
    noteIndex();
    Q_EMIT threadStoreChanged();
    startSearch();
}

void ChatSwitcherModel::setQuery(const QString &query)
{
    if (m_query == query)
        return;
    // Hints show only for an empty query: going from "" to "a" changes them, going from "a" to
    // "ab" does not.
    const bool hintsChange = m_query.isEmpty() != query.isEmpty();
    m_query = query;
    Q_EMIT queryChanged();
    if (hintsChange && rowCount() > 0)
        Q_EMIT dataChanged(index(0), index(rowCount() - 1), {HintRole});
    startSearch();
}

void ChatSwitcherModel::startSearch()
{
    if (!m_threadStore)
        return;
    if (!m_service)
        m_service = &ChatSearchService::shared();
    const quint64 generation = m_latest->load() + 1;
    m_latest->store(generation);
    const std::shared_ptr<std::atomic<quint64>> latest = m_latest;
    m_service->search(m_query, m_threadStore->index(), [latest, generation] { return latest->load() == generation; })
        .then(this, [this, generation](QList<ChatSearch::Match> matches) {
            // Asked again here because the worker asks only before it starts, and the query may
            // change while the search runs. It also keeps the empty result of a skipped search
            // from clearing the list.
            if (m_latest->load() == generation)
                takeMatches(std::move(matches));
        });
}

void ChatSwitcherModel::takeMatches(QList<ChatSearch::Match> matches)
{
    const int before = rowCount();
    beginResetModel();
    m_matches = std::move(matches);
    endResetModel();
    if (rowCount() != before)
        Q_EMIT countChanged();
    Q_EMIT emptyTextChanged();
    m_selected = -1;  // announced even when it stays on the first row
    setSelected(0);
    Q_EMIT searchFinished();
}

void ChatSwitcherModel::noteIndex()
{
    const QString emptyBefore = emptyText();
    m_indexPositions.clear();
    if (m_threadStore) {
        const QList<ThreadIndexEntry> &index = m_threadStore->index();
        for (qsizetype i = 0; i < index.size(); ++i)
            m_indexPositions.insert(index.at(i).id, i);
    }
    // Only title and date come from the index; ids and snippets stay those of the last search
    // taken.
    if (rowCount() > 0)
        Q_EMIT dataChanged(index(0), index(rowCount() - 1), {TitleRole, DateRole});
    if (emptyText() != emptyBefore)
        Q_EMIT emptyTextChanged();
}

int ChatSwitcherModel::listHeight() const
{
    if (m_matches.isEmpty())
        return emptyListHeight;
    int sum = 0;
    for (qsizetype i = 0; i < rowCount(); ++i)
        sum += m_matches.at(i).snippet ? rowWithSnippet : rowWithoutSnippet;
    // One row, 34 or 50 high, gets the minimum of 64. Three rows without snippets give 102 + 12 =
    // 114, and seven with snippets give 350 + 12 = 362, cut to 340.
    return sum <= emptyListHeight - listPadding ? emptyListHeight : std::min(sum + listPadding, tallestList);
}

QString ChatSwitcherModel::emptyText() const
{
    return m_threadStore && !m_threadStore->index().isEmpty() ? QStringLiteral("No chat matches")
                                                              : QStringLiteral("No chats yet");
}

int ChatSwitcherModel::rowCount(const QModelIndex &parent) const
{
    return parent.isValid() ? 0 : int(std::min<qsizetype>(m_matches.size(), maxRows));
}

QVariant ChatSwitcherModel::data(const QModelIndex &index, int role) const
{
    if (!index.isValid() || index.row() >= rowCount())
        return {};
    const ChatSearch::Match &match = m_matches.at(index.row());
    const auto position = m_indexPositions.constFind(match.id);
    const ThreadIndexEntry *entry
        = position != m_indexPositions.constEnd() && m_threadStore ? &m_threadStore->index().at(*position) : nullptr;
    switch (role) {
    case ChatIdRole:
        return match.id.toString(QUuid::WithoutBraces);
    case TitleRole:
        return entry ? entry->title : QStringLiteral("Chat");
    case SnippetRole:
        return match.snippet.value_or(QString());
    case DateRole:
        return entry ? RelativeDate::text(entry->updatedAt, QDateTime::currentDateTimeUtc()) : QString();
    case HintRole:
        // Rows 0 to 8 read Ctrl+1 to Ctrl+9; later rows have no hint.
        return m_query.isEmpty() && index.row() < hintedRows ? QStringLiteral("Ctrl+%1").arg(index.row() + 1)
                                                             : QString();
    default:
        return {};
    }
}

QHash<int, QByteArray> ChatSwitcherModel::roleNames() const
{
    return {
        {ChatIdRole, "chatId"}, {TitleRole, "title"}, {SnippetRole, "snippet"}, {DateRole, "date"}, {HintRole, "hint"}};
}

void ChatSwitcherModel::moveSelection(int delta)
{
    // An empty list would give std::clamp an upper bound of -1, below its lower bound of 0, which
    // is undefined.
    if (m_matches.isEmpty())
        return;
    setSelected(std::clamp(m_selected + delta, 0, rowCount() - 1));
}

void ChatSwitcherModel::openSelected()
{
    open(m_selected);
}

void ChatSwitcherModel::open(int row)
{
    // The highlight is 0 even when the list is empty, so this check is what makes Return do
    // nothing there.
    if (row >= 0 && row < m_matches.size())
        Q_EMIT openRequested(m_matches.at(row).id.toString(QUuid::WithoutBraces));
}

void ChatSwitcherModel::setSelected(int selected)
{
    if (m_selected == selected)
        return;
    m_selected = selected;
    Q_EMIT selectedChanged();
}
