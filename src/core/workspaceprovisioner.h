#pragma once

#include "proxyoverride.h"

#include <QObject>
#include <QString>
#include <QStringList>

#include <optional>

// The team workspace the user belongs to, as the settings and the model clients need it: the
// user's role and the company, the models the workspace allows, and its model proxy. Until a
// workspace answer has been applied everything is absent or empty. Lives on the GUI thread.
class WorkspaceProvisioner : public QObject {
    Q_OBJECT
    Q_PROPERTY(bool isAdmin READ isAdmin NOTIFY roleChanged)
    Q_PROPERTY(QStringList allowedModels READ allowedModels NOTIFY allowedModelsChanged)
    Q_PROPERTY(bool suppliesModels READ suppliesModels NOTIFY suppliesModelsChanged)

public:
    enum class Role { admin, member, solo };

    static WorkspaceProvisioner &shared();

    std::optional<Role> role() const
    {
        return m_role;
    }
    bool isAdmin() const
    {
        return m_role == Role::admin;
    }
    std::optional<QString> company() const
    {
        return m_company;
    }
    // In the workspace's order; empty when it allows none.
    QStringList allowedModels() const
    {
        return m_allowedModels;
    }
    std::optional<QString> proxyToken() const
    {
        return m_proxyToken;
    }
    std::optional<QString> proxyBaseURL() const
    {
        return m_proxyBaseURL;
    }
    // The workspace supplies the models: a proxy token is present (empty counts as present), the
    // proxy's base URL is one a token may go to (absolute https, or http to this machine), and it
    // allows at least one model. Whether the chosen backend can answer, and where the clients
    // send, both follow this.
    bool suppliesModels() const;

    void setMembership(std::optional<Role> role, std::optional<QString> company);
    void setAllowedModels(const QStringList &models);
    // Takes both values from a workspace answer; each absent when the answer lacks it.
    void applyProxy(std::optional<QString> baseURL, std::optional<QString> token);
    // The proxy that hosted requests go through now: only while the workspace supplies the
    // models; otherwise none, and the user's own keys are used.
    std::optional<ProxyOverride> proxyOverride() const;

Q_SIGNALS:
    void roleChanged();
    void companyChanged();
    void allowedModelsChanged();
    void suppliesModelsChanged();

private:
    WorkspaceProvisioner() = default;
    // Runs `change`, then tells whether the workspace now supplies the models when that changed.
    template <typename Change>
    void changing(Change change);

    std::optional<Role> m_role;
    std::optional<QString> m_company;
    QStringList m_allowedModels;
    std::optional<QString> m_proxyToken;
    std::optional<QString> m_proxyBaseURL;
};
