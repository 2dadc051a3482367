/*
 * Keeps its own copy of the store's memories in m_rows, which the views read, and brings it up to
 * date in follow() with the smallest row changes it can. Edits never touch m_rows: add(),
 * commitEdit() and remove() call the store, and the rows change when memoriesChanged comes back.
 * Categories cross to the page as indexes into MemoryCategories::allCases(), so that order ties
 * the names, the role and add() together.
 */
#include "memorylistmodel.h"

#include <QSet>

#include <algorithm>

namespace {

QString idText(const QUuid &id)
{
    return id.toString(QUuid::WithoutBraces);
}

// Cuts both ends but stops at a line break: a tab, "hi", a line break and a space leave "hi" with
// its line break. For blank text start meets end and the result is empty.
QString trimmedOfSpacesAndTabs(const QString &text)
{
    const auto blank = [](QChar c) { return c == QLatin1Char(' ') || c == QLatin1Char('\t'); };
    qsizetype start = 0;
    qsizetype end = text.size();
    while (start < end && blank(text.at(start)))
        ++start;
    while (end > start && blank(text.at(end - 1)))
        --end;
    return text.mid(start, end - start);
}

QSet<QUuid> idsOf(const QList<Memory> &memories)
{
    QSet<QUuid> ids;
    for (const Memory &memory : memories)
        ids.insert(memory.id);
    return ids;
}

}  // namespace

MemoryListModel::MemoryListModel(QObject *parent) : QAbstractListModel(parent) {}

void MemoryListModel::setMemoryStore(MemoryStore *store)
{
    if (m_store == store)
        return;
    if (m_store)
        disconnect(m_store, nullptr, this, nullptr);
    m_store = store;
    if (m_store)
        connect(m_store, &MemoryStore::memoriesChanged, this, &MemoryListModel::follow);
    // A different store shares no rows worth matching, so the whole list is replaced; a null store
    // leaves it empty.
    beginResetModel();
    m_rows = m_store ? m_store->memories() : QList<Memory>();
    endResetModel();
    Q_EMIT memoryStoreChanged();
    Q_EMIT countChanged();
}

void MemoryListModel::follow()
{
    const QList<Memory> next = m_store ? m_store->memories() : QList<Memory>();
    const qsizetype before = m_rows.size();

    // Rows that went, then rows that came, each where it stands; a new order takes a reset.
    const QSet<QUuid> nextIds = idsOf(next);
    // Goes from the end so that a removal doesn't shift the rows still to be checked.
    for (qsizetype i = m_rows.size() - 1; i >= 0; --i) {
        if (nextIds.contains(m_rows.at(i).id))
            continue;
        beginRemoveRows({}, int(i), int(i));
        m_rows.removeAt(i);
        endRemoveRows();
    }
    // Taken before the inserts, so it holds just the old rows that survived. With rows A, B, C and
    // a store of D, A, C, B goes first, then D is inserted at 0 and the rest lines up.
    const QSet<QUuid> kept = idsOf(m_rows);
    for (qsizetype i = 0; i < next.size(); ++i) {
        if (i < m_rows.size() && m_rows.at(i).id == next.at(i).id)
            continue;
        // An old row is wanted here but stands elsewhere, so the order changed: rows A, C against
        // a store of C, A. The reset copies the new contents too, which is why the last pass can
        // be skipped.
        if (kept.contains(next.at(i).id)) {
            beginResetModel();
            m_rows = next;
            endResetModel();
            Q_EMIT countChanged();
            return;
        }
        beginInsertRows({}, int(i), int(i));
        m_rows.insert(i, next.at(i));
        endInsertRows();
    }
    // Both lists now hold the same ids in the same order, so next.at(i) is the same memory as row
    // i. Rows with equal text and category send no signal, which leaves their delegates alone.
    for (qsizetype i = 0; i < m_rows.size(); ++i) {
        const Memory &now = next.at(i);
        if (m_rows.at(i).content == now.content && m_rows.at(i).category == now.category)
            continue;
        m_rows[i] = now;
        Q_EMIT dataChanged(index(int(i)), index(int(i)));
    }
    if (m_rows.size() != before)
        Q_EMIT countChanged();
}

QStringList MemoryListModel::categoryNames()
{
    QStringList names;
    for (MemoryCategory category : MemoryCategories::allCases())
        names << MemoryCategories::displayName(category);
    return names;
}

int MemoryListModel::defaultCategory()
{
    // The index of Fact, not its enum value, since add() looks the category up by position.
    return int(MemoryCategories::allCases().indexOf(MemoryCategory::Fact));
}

bool MemoryListModel::canAdd(const QString &text)
{
    return !trimmedOfSpacesAndTabs(text).isEmpty();
}

bool MemoryListModel::add(const QString &text, int category)
{
    const QString content = trimmedOfSpacesAndTabs(text);
    const QList<MemoryCategory> &categories = MemoryCategories::allCases();
    // The index comes from the page, so it is checked before at(); a bad one, or no store, also
    // gives false.
    if (content.isEmpty() || !m_store || category < 0 || category >= categories.size())
        return false;
    m_store->add(content, categories.at(category));
    return true;
}

bool MemoryListModel::commitEdit(const QString &memoryId, const QString &draft)
{
    const QUuid id(memoryId);
    const Memory *memory = find(id);
    const QString content = draft.trimmed();
    // A memory that was found implies a store, so m_store needs no test of its own below. Text
    // that is no id becomes the null QUuid.
    if (!memory || content.isEmpty() || content == memory->content)
        return false;
    m_store->update(id, content);
    return true;
}

void MemoryListModel::remove(const QString &memoryId)
{
    if (m_store)
        m_store->remove(QUuid(memoryId));
}

// Searches the store and not m_rows, so an edit is compared with the current text. The pointer is
// for use before the store changes again.
const Memory *MemoryListModel::find(const QUuid &id) const
{
    if (!m_store)
        return nullptr;
    const QList<Memory> &memories = m_store->memories();
    const auto found = std::find_if(memories.cbegin(), memories.cend(), [&](const Memory &m) { return m.id == id; });
    return found == memories.cend() ? nullptr : &*found;
}

int MemoryListModel::rowCount(const QModelIndex &parent) const
{
    return parent.isValid() ? 0 : int(m_rows.size());
}

QVariant MemoryListModel::data(const QModelIndex &index, int role) const
{
    // Past this check the row is within m_rows, which at() requires.
    if (!checkIndex(index, CheckIndexOption::IndexIsValid | CheckIndexOption::ParentIsInvalid))
        return {};
    const Memory &memory = m_rows.at(index.row());
    switch (role) {
    case MemoryIdRole:
        return idText(memory.id);
    case ContentRole:
        return memory.content;
    case CategoryRole:
        return int(MemoryCategories::allCases().indexOf(memory.category));
    case CategoryNameRole:
        return MemoryCategories::displayName(memory.category);
    }
    return {};
}

QHash<int, QByteArray> MemoryListModel::roleNames() const
{
    return {{MemoryIdRole, "memoryId"},
            {ContentRole, "content"},
            {CategoryRole, "category"},
            {CategoryNameRole, "categoryName"}};
}
