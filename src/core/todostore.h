#pragma once

#include "todo.h"

#include <QByteArray>
#include <QList>
#include <QObject>
#include <QString>
#include <QUuid>

class UserDefaults;

// The user's to-do list, kept under "todos" as the compact JSON of the whole list and rewritten
// on every change. A stored value that cannot be read is kept aside under a sibling key before
// anything replaces it. Used on the GUI thread.
class TodoStore : public QObject {
    Q_OBJECT
    Q_PROPERTY(int pendingCount READ pendingCount NOTIFY todosChanged)

public:
    static const QString storageKey;  // "todos"

    // Loads the list stored in `defaults`, which must outlive the store.
    explicit TodoStore(UserDefaults &defaults, QObject *parent = nullptr);
    explicit TodoStore(QObject *parent = nullptr);

    QList<Todo> todos() const
    {
        return m_todos;
    }
    // Every assignment stores the list.
    void setTodos(const QList<Todo> &todos);

    // Adds `text` as it is, unless it is only white space.
    Q_INVOKABLE void add(const QString &text);
    // Flips the first to-do with that id; nothing (not even a save) when there is none.
    Q_INVOKABLE void toggle(const QUuid &id);
    Q_INVOKABLE void remove(const QUuid &id);
    Q_INVOKABLE void clearCompleted();
    int pendingCount() const;

    void save();
    // Replaces the list with the stored one when that can be read.
    void load();

Q_SIGNALS:
    void todosChanged();

private:
    void keepUnreadableValue();

    UserDefaults &m_defaults;
    QList<Todo> m_todos;
    bool m_keptAside = false;
};
