/*
 * Keeps the to-do list in memory and mirrors it to the user defaults. The editing methods build a
 * changed copy and hand it to setTodos(), the one place that replaces the list, saves it and
 * signals. load() decodes the stored JSON and either accepts the whole list, again through
 * setTodos(), or leaves the list in memory as it was and asks for the stored value to be kept
 * aside.
 */
#include "todostore.h"

#include "unicodespace.h"
#include "userdefaults.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonParseError>

#include <algorithm>

const QString TodoStore::storageKey = QStringLiteral("todos");

TodoStore::TodoStore(QObject *parent) : TodoStore(UserDefaults::standard(), parent) {}

TodoStore::TodoStore(UserDefaults &defaults, QObject *parent) : QObject(parent), m_defaults(defaults)
{
    load();
}

void TodoStore::setTodos(const QList<Todo> &todos)
{
    m_todos = todos;
    save();
    Q_EMIT todosChanged();
}

void TodoStore::add(const QString &text)
{
    if (UnicodeSpace::trimmed(text).isEmpty())
        return;
    setTodos(m_todos + QList<Todo>{Todo{QUuid::createUuid(), text, false}});
}

void TodoStore::toggle(const QUuid &id)
{
    const auto found
        = std::find_if(m_todos.cbegin(), m_todos.cend(), [&id](const Todo &todo) { return todo.id == id; });
    if (found == m_todos.cend())
        return;
    QList<Todo> todos = m_todos;
    // found points into m_todos; its distance from the start picks the same entry in the copy.
    Todo &todo = todos[found - m_todos.cbegin()];
    todo.done = !todo.done;
    setTodos(todos);
}

void TodoStore::remove(const QUuid &id)
{
    QList<Todo> todos = m_todos;
    todos.removeIf([&id](const Todo &todo) { return todo.id == id; });
    // Saves and signals even when no entry had the id, unlike toggle().
    setTodos(todos);
}

void TodoStore::clearCompleted()
{
    QList<Todo> todos = m_todos;
    todos.removeIf([](const Todo &todo) { return todo.done; });
    setTodos(todos);
}

int TodoStore::pendingCount() const
{
    return int(std::count_if(m_todos.cbegin(), m_todos.cend(), [](const Todo &todo) { return !todo.done; }));
}

void TodoStore::save()
{
    QJsonArray array;
    for (const Todo &todo : std::as_const(m_todos))
        array.append(todo.toJson());
    m_defaults.setData(storageKey, QJsonDocument(array).toJson(QJsonDocument::Compact));
    m_keptAside = false;  // whatever was unreadable is replaced now
}

void TodoStore::load()
{
    // A missing value is no error: nothing is kept aside, saved or signalled.
    if (!m_defaults.contains(storageKey))
        return;
    const std::optional<QByteArray> bytes = m_defaults.data(storageKey);
    if (!bytes) {
        keepUnreadableValue();
        return;
    }
    QJsonParseError error;
    const QJsonDocument document = QJsonDocument::fromJson(*bytes, &error);
    if (error.error != QJsonParseError::NoError || !document.isArray()) {
        keepUnreadableValue();
        return;
    }
    QList<Todo> todos;
    for (const QJsonValue &element : document.array()) {
        const std::optional<Todo> todo = Todo::fromJson(element);
        if (!todo) {  // one bad entry makes the whole list unreadable
            keepUnreadableValue();
            return;
        }
        todos.append(*todo);
    }
    // Reached only when every entry was readable; it also writes the list back and signals.
    setTodos(todos);
}

// The next change would overwrite the value: keep it under "todos.unreadable-<UTC time>".
void TodoStore::keepUnreadableValue()
{
    // Repeated load() calls on the same unreadable value make one copy. A failed copy leaves the
    // flag false, so the next load() tries again, and save() resets it for a later value.
    if (!m_keptAside)
        m_keptAside = m_defaults.keepAside(storageKey);
}
