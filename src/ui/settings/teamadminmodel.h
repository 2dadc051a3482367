#pragma once

#include "aibackend.h"
#include "settingsstore.h"
#include "workspaceprovisioner.h"

#include <QCoroTask>
#include <QObject>
#include <QPointer>
#include <QSet>
#include <QString>
#include <QStringList>
#include <QVariantMap>
#include <QtQmlIntegration>

#include <array>

// What the "Team AI (Admin)" card edits: the company's key for each hosted provider and the models
// the workspace's members may use, sent to the workspace with "Save Team Config". Keys live here
// only until the workspace accepted them; nothing of them is stored on this computer.
class TeamAdminModel : public QObject {
    Q_OBJECT
    QML_ELEMENT
    Q_PROPERTY(SettingsStore *store READ store WRITE setStore NOTIFY storeChanged)
    Q_PROPERTY(WorkspaceProvisioner *workspace READ workspace WRITE setWorkspace NOTIFY workspaceChanged)
    // "Claude", "OpenAI", "Gemini", "Grok", "Groq": the providers a workspace holds keys for.
    Q_PROPERTY(QStringList providerLabels READ providerLabels CONSTANT)
    Q_PROPERTY(int providerIndex READ providerIndex WRITE setProviderIndex NOTIFY providerIndexChanged)
    Q_PROPERTY(QString keyPlaceholder READ keyPlaceholder NOTIFY providerIndexChanged)
    Q_PROPERTY(QString key READ key NOTIFY keyChanged)
    // The selected provider's model list, in its order.
    Q_PROPERTY(QStringList models READ models NOTIFY modelsChanged)
    // Across all providers, sorted.
    Q_PROPERTY(QStringList allowedModels READ allowedModels NOTIFY allowedModelsChanged)
    // The same as a map from each allowed model to true, for the checkboxes.
    Q_PROPERTY(QVariantMap allowedSet READ allowedSet NOTIFY allowedModelsChanged)
    Q_PROPERTY(QString countText READ countText NOTIFY allowedModelsChanged)
    Q_PROPERTY(bool saving READ saving NOTIFY stateChanged)
    Q_PROPERTY(bool saved READ saved NOTIFY stateChanged)
    Q_PROPERTY(bool canSave READ canSave NOTIFY stateChanged)
    // Why the last save did not finish: the providers whose key was refused, or the model choice.
    Q_PROPERTY(QString problem READ problem NOTIFY stateChanged)

public:
    explicit TeamAdminModel(QObject *parent = nullptr);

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

    static QStringList providerLabels();
    int providerIndex() const
    {
        return m_providerIndex;
    }
    void setProviderIndex(int index);
    QString keyPlaceholder() const;
    QString key() const;
    Q_INVOKABLE void setKey(const QString &key);
    QStringList models() const;
    QStringList allowedModels() const;
    QVariantMap allowedSet() const;
    Q_INVOKABLE void setAllowed(const QString &model, bool allowed);
    QString countText() const;
    bool saving() const
    {
        return m_saving;
    }
    bool saved() const
    {
        return m_saved;
    }
    bool canSave() const
    {
        return !m_saving && !m_allowed.isEmpty() && m_workspace && m_workspace->isAdmin();
    }
    QString problem() const
    {
        return m_problem;
    }

    // Sends every typed key, then the allowed models; "Saved" only when the workspace took all.
    Q_INVOKABLE void save();
    QCoro::Task<> saveTeamConfig();

Q_SIGNALS:
    void storeChanged();
    void workspaceChanged();
    void providerIndexChanged();
    void keyChanged();
    void modelsChanged();
    void allowedModelsChanged();
    void stateChanged();

private:
    static constexpr int providerCount = 5;
    void loadAllowed();
    void setState(bool saving, bool saved, const QString &problem);

    QPointer<SettingsStore> m_store;
    QPointer<WorkspaceProvisioner> m_workspace;
    QList<QMetaObject::Connection> m_storeConnections;
    QList<QMetaObject::Connection> m_workspaceConnections;
    int m_providerIndex = 0;
    std::array<QString, providerCount> m_keys;
    QSet<QString> m_allowed;
    // The workspace's list is taken over until the administrator changes the choice.
    bool m_edited = false;
    bool m_saving = false;
    bool m_saved = false;
    QString m_problem;
};
