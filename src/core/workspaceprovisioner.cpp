#include "workspaceprovisioner.h"

WorkspaceProvisioner &WorkspaceProvisioner::shared()
{
    static WorkspaceProvisioner provisioner;
    return provisioner;
}

void WorkspaceProvisioner::applyProxy(std::optional<QString> baseURL, std::optional<QString> token)
{
    m_proxyBaseURL = std::move(baseURL);
    m_proxyToken = std::move(token);
}

std::optional<ProxyOverride> WorkspaceProvisioner::proxyOverride() const
{
    return ProxyOverride::from(m_proxyBaseURL, m_proxyToken);
}
