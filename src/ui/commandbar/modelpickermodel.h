#pragma once

#include "modelgroup.h"
#include "settingsstore.h"

#include <QAbstractListModel>
#include <QMetaObject>
#include <QPointer>
#include <QtQmlIntegration>

// The model picker's list: the sections of modelGroups() flattened into rows, each section's
// title followed by its models, rebuilt whenever the settings they come from change. Roles:
// isTitle, text, isSelected (the model is the chosen one of its backend and that backend is
// selected). A choice selects the row's backend and makes the row's model its chosen one.
class ModelPickerModel : public QAbstractListModel {
    Q_OBJECT
    QML_ELEMENT
    Q_PROPERTY(SettingsStore *store READ store WRITE setStore NOTIFY storeChanged)
    // What the next question goes to: the label of the picker's button.
    Q_PROPERTY(QString currentModel READ currentModel NOTIFY currentModelChanged)
    Q_PROPERTY(int groupCount READ groupCount NOTIFY rowsRebuilt)
    Q_PROPERTY(int modelCount READ modelCount NOTIFY rowsRebuilt)
    // 32 for each section and 28 for each model, plus 16, and never over 420.
    Q_PROPERTY(int listHeight READ listHeight NOTIFY rowsRebuilt)

public:
    enum Role { IsTitleRole = Qt::UserRole + 1, TextRole, IsSelectedRole };

    static constexpr int titleHeight = 32;
    static constexpr int rowHeight = 28;
    static constexpr int width = 280;
    static constexpr int maximumHeight = 420;

    explicit ModelPickerModel(QObject *parent = nullptr);

    SettingsStore *store() const
    {
        return m_store;
    }
    void setStore(SettingsStore *store);
    QString currentModel() const;
    int groupCount() const
    {
        return int(m_groups.size());
    }
    int modelCount() const;
    int listHeight() const;

    int rowCount(const QModelIndex &parent = {}) const override;
    QVariant data(const QModelIndex &index, int role) const override;
    QHash<int, QByteArray> roleNames() const override;

    // The model of that row; a title row chooses nothing. False when nothing was chosen.
    Q_INVOKABLE bool choose(int row);

Q_SIGNALS:
    void storeChanged();
    void currentModelChanged();
    void rowsRebuilt();

private:
    struct Row {
        int group = 0;
        int model = -1;  // -1: the section's title
    };
    void rebuild();

    QPointer<SettingsStore> m_store;
    QList<ModelGroup> m_groups;
    QList<Row> m_rows;
    AIBackend m_selectedBackend = AIBackend::ollama;
    QList<QMetaObject::Connection> m_connections;
};
