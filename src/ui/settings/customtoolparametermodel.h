#pragma once

#include "customtoolspec.h"

#include <QAbstractListModel>
#include <QList>
#include <QStringList>
#include <QtQmlIntegration>

// The parameters of the tool in the editor, one row each in list order; a row's fields are
// edited through the model (name, type as its index in `types`, description, required).
class CustomToolParameterModel : public QAbstractListModel {
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("Made by the custom tool editor")
    Q_PROPERTY(QStringList types READ types CONSTANT)
    Q_PROPERTY(int count READ rowCount NOTIFY countChanged)

public:
    enum Role { IdRole = Qt::UserRole + 1, NameRole, TypeRole, DescriptionRole, RequiredRole };

    explicit CustomToolParameterModel(QList<CustomToolSpec::Parameter> parameters, QObject *parent = nullptr);

    const QList<CustomToolSpec::Parameter> &parameters() const
    {
        return m_parameters;
    }
    static QStringList types();

    int rowCount(const QModelIndex &parent = QModelIndex()) const override;
    QVariant data(const QModelIndex &index, int role) const override;
    bool setData(const QModelIndex &index, const QVariant &value, int role) override;
    Qt::ItemFlags flags(const QModelIndex &index) const override;
    QHash<int, QByteArray> roleNames() const override;

    // A required string parameter with no name and no description, at the end.
    Q_INVOKABLE void add();
    // Removes every parameter with that id (a hand-edited file may hold two).
    Q_INVOKABLE void remove(const QString &id);

Q_SIGNALS:
    void countChanged();
    // Any parameter was added, removed or edited.
    void edited();

private:
    QList<CustomToolSpec::Parameter> m_parameters;
};
