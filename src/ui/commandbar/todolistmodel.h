#pragma once

#include "commandbarviewmodel.h"
#include "todo.h"

#include <QAbstractListModel>
#include <QList>
#include <QMetaObject>
#include <QPointer>
#include <QString>
#include <QtQmlIntegration>

// The to-do panel's list: the view model's to-do store in its order, with the panel's edits,
// which go through the store. It follows every change of the store, made here, by the model's
// "create_todo" tool or by a command. Roles: todoId, text, done.
class TodoListModel : public QAbstractListModel {
    Q_OBJECT
    QML_ELEMENT
    Q_PROPERTY(CommandBarViewModel *viewModel READ viewModel WRITE setViewModel NOTIFY viewModelChanged)
    // Whether the to-do list is on among the opt-in features.
    Q_PROPERTY(bool featureEnabled READ featureEnabled NOTIFY featureEnabledChanged)
    Q_PROPERTY(int count READ count NOTIFY changed)
    Q_PROPERTY(int pendingCount READ pendingCount NOTIFY changed)
    Q_PROPERTY(bool hasDone READ hasDone NOTIFY changed)
    // "Todos", or "Todos (N pending)".
    Q_PROPERTY(QString toolTip READ toolTip NOTIFY changed)

public:
    enum Role { TodoIdRole = Qt::UserRole + 1, TextRole, DoneRole };
    Q_ENUM(Role)

    explicit TodoListModel(QObject *parent = nullptr);

    CommandBarViewModel *viewModel() const
    {
        return m_viewModel;
    }
    void setViewModel(CommandBarViewModel *viewModel);
    bool featureEnabled() const;
    int count() const
    {
        return int(m_rows.size());
    }
    int pendingCount() const;
    bool hasDone() const;
    QString toolTip() const;

    // Whether the field holds something to add: text left after trimming spaces and tabs.
    Q_INVOKABLE static bool canAdd(const QString &text);
    // Hands the text to the store as typed; the store ignores blank text.
    Q_INVOKABLE void add(const QString &text);
    Q_INVOKABLE void toggle(const QString &todoId);
    Q_INVOKABLE void remove(const QString &todoId);
    Q_INVOKABLE void clearCompleted();

    int rowCount(const QModelIndex &parent = {}) const override;
    QVariant data(const QModelIndex &index, int role) const override;
    QHash<int, QByteArray> roleNames() const override;

Q_SIGNALS:
    void viewModelChanged();
    void featureEnabledChanged();
    void changed();

private:
    void follow();

    TodoStore *store() const;

    QPointer<CommandBarViewModel> m_viewModel;
    QList<QMetaObject::Connection> m_connections;
    QList<Todo> m_rows;
};
