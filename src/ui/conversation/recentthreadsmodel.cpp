/*
 * Keeps a copy of the first entries of the thread store's index and resets itself whenever the
 * index changes. The dates are not stored as words: data() works them out from the clock on each
 * call, so the timer only has to announce DateRole for the views to ask again.
 */
#include "recentthreadsmodel.h"

#include "objectbinding.h"
#include "relativedate.h"

RecentThreadsModel::RecentThreadsModel(QObject *parent)
    : QAbstractListModel(parent), m_now([] { return QDateTime::currentDateTimeUtc(); })
{
    m_refresh.setInterval(RelativeDate::refreshMilliseconds);
    connect(&m_refresh, &QTimer::timeout, this, [this] {
        // An empty list has no valid first and last index to announce.
        if (!m_rows.isEmpty())
            Q_EMIT dataChanged(index(0), index(count() - 1), {DateRole});
    });
    m_refresh.start();
}

void RecentThreadsModel::setThreadStore(ThreadStore *store)
{
    // rebind returns false for the store already held, which skips the reload; a change to null
    // still reloads and so clears the rows.
    if (rebind(m_threadStore, store, this, [this](ThreadStore *threads) {
            connect(threads, &ThreadStore::indexChanged, this, &RecentThreadsModel::reload);
        }))
        reload();
}

void RecentThreadsModel::setClock(std::function<QDateTime()> now)
{
    // The function must not be empty, since data() calls it unchecked.
    m_now = std::move(now);
    if (!m_rows.isEmpty())
        Q_EMIT dataChanged(index(0), index(count() - 1), {DateRole});
}

// The list is short: a change of the index resets it.
void RecentThreadsModel::reload()
{
    const int before = count();
    beginResetModel();
    // mid() takes fewer than the limit when the index is shorter.
    m_rows = m_threadStore ? m_threadStore->index().mid(0, limit) : QList<ThreadIndexEntry>();
    endResetModel();
    // A reset does not notify the count property, and six rows replaced by six others leave it as
    // it was.
    if (count() != before)
        Q_EMIT countChanged();
}

int RecentThreadsModel::rowCount(const QModelIndex &parent) const
{
    return parent.isValid() ? 0 : count();
}

QVariant RecentThreadsModel::data(const QModelIndex &index, int role) const
{
    if (!index.isValid() || index.row() >= count())
        return {};
    const ThreadIndexEntry &entry = m_rows.at(index.row());
    switch (role) {
    case ChatIdRole:
        return entry.id.toString(QUuid::WithoutBraces);
    case TitleRole:
    case Qt::DisplayRole:
        return entry.title;
    case DateRole:
        return RelativeDate::text(entry.updatedAt, m_now());
    default:
        return {};
    }
}

QHash<int, QByteArray> RecentThreadsModel::roleNames() const
{
    return {{ChatIdRole, "chatId"}, {TitleRole, "title"}, {DateRole, "date"}};
}
