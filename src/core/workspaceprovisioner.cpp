#include "workspaceprovisioner.h"

WorkspaceProvisioner &WorkspaceProvisioner::shared()
{
    static WorkspaceProvisioner provisioner;
    return provisioner;
}

bool WorkspaceProvisioner::suppliesModels() const
{
    return m_proxyToken.has_value() && m_proxyBaseURL.has_value() && isUsableProxyBase(*m_proxyBaseURL)
        && !m_allowedModels.isEmpty();
}

template <typename Change>
void WorkspaceProvisioner::changing(Change change)
{
    const bool supplied = suppliesModels();
    change();
    if (suppliesModels() != supplied)
        Q_EMIT suppliesModelsChanged();
}

void WorkspaceProvisioner::setMembership(std::optional<Role> role, std::optional<QString> company)
{
    if (m_role != role) {
        m_role = role;
        Q_EMIT roleChanged();
    }
    if (m_company != company) {
        m_company = std::move(company);
        Q_EMIT companyChanged();
    }
}

void WorkspaceProvisioner::setAllowedModels(const QStringList &models)
{
    changing([&] {
        if (m_allowedModels == models)
            return;
        m_allowedModels = models;
        Q_EMIT allowedModelsChanged();
    });
}

void WorkspaceProvisioner::applyProxy(std::optional<QString> baseURL, std::optional<QString> token)
{
    changing([&] {
        m_proxyBaseURL = std::move(baseURL);
        m_proxyToken = std::move(token);
    });
}

std::optional<ProxyOverride> WorkspaceProvisioner::proxyOverride() const
{
    if (!suppliesModels())
        return std::nullopt;
    return ProxyOverride::from(m_proxyBaseURL, m_proxyToken);
}
