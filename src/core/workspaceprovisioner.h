#pragma once

#include "proxyoverride.h"

#include <QString>

#include <optional>

// The team workspace as far as the model clients need it: the workspace's model proxy. Until a
// workspace answer has been applied both values are absent. Lives on the GUI thread.
class WorkspaceProvisioner {
public:
    static WorkspaceProvisioner &shared();

    std::optional<QString> proxyToken() const
    {
        return m_proxyToken;
    }
    std::optional<QString> proxyBaseURL() const
    {
        return m_proxyBaseURL;
    }
    // Takes both values from a workspace answer; each absent when the answer lacks it.
    void applyProxy(std::optional<QString> baseURL, std::optional<QString> token);
    // The proxy that hosted requests go through now, if any.
    std::optional<ProxyOverride> proxyOverride() const;

private:
    WorkspaceProvisioner() = default;

    std::optional<QString> m_proxyToken;
    std::optional<QString> m_proxyBaseURL;
};
