/*
 * Mirrors the thread store's index as list rows and marks the open chat. An index change, a new
 * limit or a new store leads to a reload, which edits the rows step by step until they match the
 * index; a change of the open chat only refreshes the rows concerned. Rows are copies of the index
 * entries, while the date text and the active mark are worked out whenever a view reads them. Row
 * edits must stay between their begin and end calls, since the views track rows through them.
 */
#include "threadlistmodel.h"

#include "objectbinding.h"
#include "relativedate.h"
#include "threadstore.h"

ThreadListModel::ThreadListModel(QObject *parent) : QAbstractListModel(parent)
{
    m_dateRefresh.setInterval(RelativeDate::refreshMilliseconds);
    // No date text is stored, so announcing the role is enough to make views ask for it again. The
    // check keeps index(-1) out of the signal when the list is empty.
    connect(&m_dateRefresh, &QTimer::timeout, this, [this] {
        if (!m_rows.isEmpty())
            Q_EMIT dataChanged(index(0), index(rowCount() - 1), {DateRole});
    });
    m_dateRefresh.start();
}

ThreadStore *ThreadListModel::threadStore() const
{
    return m_threadStore;
}

void ThreadListModel::setThreadStore(ThreadStore *store)
{
    // Setting the same store again does nothing. A null store is accepted: the reload then finds
    // nothing listed and removes the rows.
    if (!rebind(m_threadStore, store, this, [this](ThreadStore *threads) {
            connect(threads, &ThreadStore::indexChanged, this, &ThreadListModel::reload);
            connect(threads, &ThreadStore::activeThreadChanged, this, &ThreadListModel::noteActiveThread);
        }))
        return;
    reload();
    Q_EMIT threadStoreChanged();
}

void ThreadListModel::setLimit(int limit)
{
    if (m_limit == limit)
        return;
    m_limit = limit;
    reload();
    Q_EMIT limitChanged();
}

QList<ThreadIndexEntry> ThreadListModel::listed() const
{
    if (!m_threadStore)
        return {};
    const QList<ThreadIndexEntry> &index = m_threadStore->index();
    // The count is capped because first() must not be asked for more entries than exist: a limit
    // of 6 with 4 chats lists 4. A negative limit lists all, as 0 does.
    return m_limit > 0 ? index.first(std::min<qsizetype>(m_limit, index.size())) : index;
}

// Rows keep their delegates (and a rename under way) while their chat stays listed: a change of
// the index moves, inserts and removes rows rather than resetting the list.
void ThreadListModel::reload()
{
    const QList<ThreadIndexEntry> next = listed();
    const int before = rowCount();
    // Rows whose chat left the list go first, from the end.
    for (qsizetype row = m_rows.size() - 1; row >= 0; --row) {
        // Going backwards, a removal shifts only rows that were already checked.
        const QUuid id = m_rows.at(row).id;
        const bool stays
            = std::any_of(next.cbegin(), next.cend(), [&](const ThreadIndexEntry &e) { return e.id == id; });
        if (stays)
            continue;
        beginRemoveRows({}, int(row), int(row));
        m_rows.removeAt(row);
        endRemoveRows();
    }
    // Then each place in turn takes its chat: moved up from further down, or inserted.
    for (qsizetype row = 0; row < next.size(); ++row) {
        // At this point the rows above already match the index. With rows A, B, C and a new index
        // C, A, D, the first pass leaves A, C; then C moves up to 0, A is in place and D is
        // inserted at 2.
        const ThreadIndexEntry &entry = next.at(row);
        qsizetype from = -1;
        for (qsizetype i = row; i < m_rows.size(); ++i) {
            if (m_rows.at(i).id == entry.id) {
                from = i;
                break;
            }
        }
        if (from < 0) {
            beginInsertRows({}, int(row), int(row));
            m_rows.insert(row, entry);
            endInsertRows();
            continue;
        }
        if (from != row) {
            // Moves only ever go up, so the destination is simply the final row; a move down
            // within one list would need the row after it.
            beginMoveRows({}, int(from), int(from), {}, int(row));
            m_rows.move(from, row);
            endMoveRows();
        }
        const ThreadIndexEntry before = m_rows.at(row);
        // The entry is replaced even when title and date are equal, so that the stored copy stays
        // current; only a visible difference is announced.
        m_rows[row] = entry;
        if (before.title != entry.title || before.updatedAt != entry.updatedAt)
            Q_EMIT dataChanged(index(int(row)), index(int(row)), {TitleRole, DateRole});
    }
    // Compared once at the end, so a reload that drops one chat and adds another sends no count
    // change.
    if (rowCount() != before)
        Q_EMIT countChanged();
    noteActiveThread();
}

void ThreadListModel::noteActiveThread()
{
    // A null id stands for no store or no open chat.
    const QUuid active = m_threadStore && m_threadStore->activeThread() ? m_threadStore->activeThread()->id : QUuid();
    if (active == m_activeId)
        return;
    // The new id is stored before the signals go out, because a view may read the active role
    // while handling them. Both the old and the new chat's rows are announced, one losing the mark
    // and the other gaining it.
    const QUuid previous = std::exchange(m_activeId, active);
    for (qsizetype row = 0; row < m_rows.size(); ++row) {
        const QUuid id = m_rows.at(row).id;
        if (id == previous || id == active)
            Q_EMIT dataChanged(index(int(row)), index(int(row)), {IsActiveRole});
    }
}

int ThreadListModel::rowCount(const QModelIndex &parent) const
{
    // A flat list: rows have no children.
    return parent.isValid() ? 0 : int(m_rows.size());
}

QVariant ThreadListModel::data(const QModelIndex &index, int role) const
{
    if (!index.isValid() || index.row() >= m_rows.size())
        return {};
    const ThreadIndexEntry &entry = m_rows.at(index.row());
    switch (role) {
    case ChatIdRole:
        return entry.id.toString(QUuid::WithoutBraces);
    case TitleRole:
        return entry.title;
    case DateRole:
        return RelativeDate::text(entry.updatedAt, QDateTime::currentDateTimeUtc());
    case IsActiveRole:
        // The null check keeps an entry from being marked while no chat is open.
        return !m_activeId.isNull() && entry.id == m_activeId;
    default:
        return {};
    }
}

QHash<int, QByteArray> ThreadListModel::roleNames() const
{
    return {{ChatIdRole, "chatId"}, {TitleRole, "title"}, {DateRole, "date"}, {IsActiveRole, "isActive"}};
}
