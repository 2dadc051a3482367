#include "todolistmodel.h"

#include "commandbarstores.h"
#include "labs.h"
#include "todostore.h"
#include "unicodespace.h"

#include <algorithm>

TodoListModel::TodoListModel(QObject *parent) : QAbstractListModel(parent) {}

void TodoListModel::setViewModel(CommandBarViewModel *viewModel)
{
    // Setting the same model again must not connect a second time.
    if (m_viewModel == viewModel)
        return;
    // Without this the previous model's store would go on driving the rows.
    for (const QMetaObject::Connection &connection : std::as_const(m_connections))
        disconnect(connection);
    m_viewModel = viewModel;
    m_connections.clear();
    if (viewModel) {
        m_connections = {
            connect(&viewModel->stores().todos, &TodoStore::todosChanged, this, &TodoListModel::follow),
            connect(&viewModel->stores().labs, &Labs::enabledChanged, this, &TodoListModel::featureEnabledChanged),
        };
    }
    // Run after m_viewModel is set, since store() reads it. With a null model the list to follow
    // is empty and the rows are all removed.
    follow();
    Q_EMIT viewModelChanged();
    Q_EMIT featureEnabledChanged();
}

TodoStore *TodoListModel::store() const
{
    return m_viewModel ? &m_viewModel->stores().todos : nullptr;
}

bool TodoListModel::featureEnabled() const
{
    return m_viewModel && m_viewModel->stores().labs.isEnabled(Labs::Feature::todos);
}

// Rows whose to-do stays keep their place and delegate: only changed rows are announced, and
// additions at the end and removals are inserted and removed as such.
void TodoListModel::follow()
{
    const QList<Todo> next = store() ? store()->todos() : QList<Todo>();
    // Backwards, so a removal does not shift the rows still to be checked.
    for (qsizetype row = m_rows.size() - 1; row >= 0; --row) {
        const QUuid id = m_rows.at(row).id;
        if (std::none_of(next.cbegin(), next.cend(), [&id](const Todo &todo) { return todo.id == id; })) {
            beginRemoveRows({}, int(row), int(row));
            m_rows.removeAt(row);
            endRemoveRows();
        }
    }
    // The surviving rows must be the start of the new list. With rows A, B, C and a new list A, C,
    // D, B is already gone, A, C match, and D is inserted below as row 2. A new list C, A fails
    // here and resets the model. A shorter new list fails too, as the lengths differ, so
    // next.at(row) below stays in range.
    const bool sameOrder = std::equal(m_rows.cbegin(), m_rows.cend(), next.cbegin(),
                                      next.cbegin() + std::min(next.size(), m_rows.size()),
                                      [](const Todo &a, const Todo &b) { return a.id == b.id; });
    if (!sameOrder) {
        beginResetModel();
        m_rows = next;
        endResetModel();
        Q_EMIT changed();
        return;
    }
    for (qsizetype row = 0; row < m_rows.size(); ++row) {
        if (m_rows.at(row) == next.at(row))
            continue;
        m_rows[row] = next.at(row);
        // The id is not among the roles, as the check above found it equal.
        Q_EMIT dataChanged(index(int(row)), index(int(row)), {TextRole, DoneRole});
    }
    if (next.size() > m_rows.size()) {
        beginInsertRows({}, int(m_rows.size()), int(next.size() - 1));
        m_rows.append(next.mid(m_rows.size()));
        endInsertRows();
    }
    Q_EMIT changed();
}

int TodoListModel::pendingCount() const
{
    return int(std::count_if(m_rows.cbegin(), m_rows.cend(), [](const Todo &todo) { return !todo.done; }));
}

bool TodoListModel::hasDone() const
{
    return std::any_of(m_rows.cbegin(), m_rows.cend(), [](const Todo &todo) { return todo.done; });
}

QString TodoListModel::toolTip() const
{
    const int pending = pendingCount();
    return pending == 0 ? QStringLiteral("Todos") : QStringLiteral("Todos (%1 pending)").arg(pending);
}

bool TodoListModel::canAdd(const QString &text)
{
    return !UnicodeSpace::trimmed(text).isEmpty();
}

void TodoListModel::add(const QString &text)
{
    if (TodoStore *todos = store())
        todos->add(text);
}

void TodoListModel::toggle(const QString &todoId)
{
    // Text that is not a UUID becomes the null id.
    if (TodoStore *todos = store())
        todos->toggle(QUuid(todoId));
}

void TodoListModel::remove(const QString &todoId)
{
    if (TodoStore *todos = store())
        todos->remove(QUuid(todoId));
}

void TodoListModel::clearCompleted()
{
    if (TodoStore *todos = store())
        todos->clearCompleted();
}

int TodoListModel::rowCount(const QModelIndex &parent) const
{
    return parent.isValid() ? 0 : count();
}

QVariant TodoListModel::data(const QModelIndex &index, int role) const
{
    // count() is the number of mirrored rows, not the store's own, so a row is valid here even
    // while follow() is catching up.
    if (!index.isValid() || index.row() >= count())
        return {};
    const Todo &todo = m_rows.at(index.row());
    switch (role) {
    case TodoIdRole:
        return todo.id.toString(QUuid::WithoutBraces);
    case TextRole:
    case Qt::DisplayRole:
        return todo.text;
    case DoneRole:
        return todo.done;
    default:
        return {};
    }
}

QHash<int, QByteArray> TodoListModel::roleNames() const
{
    return {{TodoIdRole, "todoId"}, {TextRole, "text"}, {DoneRole, "done"}};
}
