#pragma once

#include "customtooleditor.h"
#include "customtoolstore.h"

#include <QAbstractListModel>
#include <QPointer>
#include <QtQmlIntegration>

// The user's custom tools as the Tools page lists them, in the store's order, disabled ones
// too: switched, deleted (at once, without a question) and opened in an editor from here. An
// editor it opens is its child until the window that shows the editor deletes it.
class CustomToolList : public QAbstractListModel {
    Q_OBJECT
    QML_ELEMENT
    Q_PROPERTY(CustomToolStore *store READ store WRITE setStore NOTIFY storeChanged)
    Q_PROPERTY(int count READ rowCount NOTIFY countChanged)

public:
    enum Role { IdRole = Qt::UserRole + 1, NameRole, DescriptionRole, MethodRole, EnabledRole };

    explicit CustomToolList(QObject *parent = nullptr);

    CustomToolStore *store() const
    {
        return m_store;
    }
    void setStore(CustomToolStore *store);

    int rowCount(const QModelIndex &parent = QModelIndex()) const override;
    QVariant data(const QModelIndex &index, int role) const override;
    QHash<int, QByteArray> roleNames() const override;

    Q_INVOKABLE void setEnabled(const QString &id, bool enabled);
    Q_INVOKABLE void remove(const QString &id);
    // An editor on a fresh tool ("Add tool…"), or on the stored tool with that id; null without
    // a store or for an id no tool has.
    Q_INVOKABLE CustomToolEditor *addTool();
    Q_INVOKABLE CustomToolEditor *editTool(const QString &id);

Q_SIGNALS:
    void storeChanged();
    void countChanged();

private:
    CustomToolEditor *open(const CustomToolSpec &spec);

    QPointer<CustomToolStore> m_store;
    QMetaObject::Connection m_connection;
};
