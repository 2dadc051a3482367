#pragma once

#include "providerbackend.h"
#include "settingsstore.h"
#include "workspaceprovisioner.h"

#include <QObject>
#include <QPointer>
#include <QString>
#include <QStringList>
#include <QtQmlIntegration>

// What the provider choice of the AI page and the onboarding shows: either the models a team
// workspace supplies, or the backends with the selected one; and whether a usable model source is
// set up. Everything is read from and written to `store` and read from `workspace`.
class AIProviderPicker : public QObject {
    Q_OBJECT
    QML_ELEMENT
    Q_PROPERTY(SettingsStore *store READ store WRITE setStore NOTIFY storeChanged)
    Q_PROPERTY(WorkspaceProvisioner *workspace READ workspace WRITE setWorkspace NOTIFY workspaceChanged)
    // The backends' labels in the order of Backend.
    Q_PROPERTY(QStringList backendLabels READ backendLabels CONSTANT)
    Q_PROPERTY(ProviderBackends::Backend selectedBackend READ selectedBackend WRITE setSelectedBackend NOTIFY
                   selectedBackendChanged)
    Q_PROPERTY(QString currentModel READ currentModel NOTIFY currentModelChanged)
    Q_PROPERTY(bool suppliesModels READ suppliesModels NOTIFY workspaceModelsChanged)
    Q_PROPERTY(QStringList allowedModels READ allowedModels NOTIFY workspaceModelsChanged)
    // Where the current model is among the allowed ones; -1 when it is not allowed.
    Q_PROPERTY(int allowedModelIndex READ allowedModelIndex NOTIFY allowedModelIndexChanged)
    Q_PROPERTY(bool isConfigured READ isConfigured NOTIFY configurationChanged)
    // Who manages the models: the workspace's company as it is (even empty), or "your team".
    Q_PROPERTY(QString teamName READ teamName NOTIFY workspaceModelsChanged)

public:
    explicit AIProviderPicker(QObject *parent = nullptr);

    SettingsStore *store() const
    {
        return m_store;
    }
    void setStore(SettingsStore *store);
    WorkspaceProvisioner *workspace() const
    {
        return m_workspace;
    }
    void setWorkspace(WorkspaceProvisioner *workspace);

    static QStringList backendLabels();
    ProviderBackend selectedBackend() const;
    void setSelectedBackend(ProviderBackend backend);
    QString currentModel() const;
    bool suppliesModels() const;
    QStringList allowedModels() const;
    int allowedModelIndex() const
    {
        return int(allowedModels().indexOf(currentModel()));
    }
    bool isConfigured() const;
    QString teamName() const;

    // A model of the workspace's list: it becomes the model of the backend its name belongs to,
    // and that backend is selected.
    Q_INVOKABLE void selectModel(const QString &modelId);
    // Switches to the first allowed model when the current one is not allowed (exact comparison);
    // an empty list changes nothing.
    Q_INVOKABLE void enforceAllowedModel();

Q_SIGNALS:
    void storeChanged();
    void workspaceChanged();
    void selectedBackendChanged();
    void currentModelChanged();
    void workspaceModelsChanged();
    void configurationChanged();
    void allowedModelIndexChanged();

private:
    void followStore();
    void followWorkspace();

    QPointer<SettingsStore> m_store;
    QPointer<WorkspaceProvisioner> m_workspace;
    QList<QMetaObject::Connection> m_storeConnections;
    QList<QMetaObject::Connection> m_workspaceConnections;
};
