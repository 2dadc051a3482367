#pragma once

#include <QString>

#include <optional>

// A team workspace's model proxy: requests to the hosted providers go to `baseURL` (the proxy root,
// without a provider path; clients append theirs as plain text) with `token` as the bearer.
struct ProxyOverride {
    QString baseURL;
    QString token;

    friend bool operator==(const ProxyOverride &, const ProxyOverride &) = default;

    // The proxy in force for a workspace's values, or nullopt to go direct. Both values must be
    // present, and the base URL must be absolute https (http only to a loopback host): the token
    // is a credential and never goes to an unchecked peer.
    static std::optional<ProxyOverride> from(const std::optional<QString> &baseURL,
                                             const std::optional<QString> &token);
};

// Whether a credential may be sent to this API root: an absolute https URL with a host, or plain
// http to a loopback host. Anything else (empty, relative, another scheme, http to a remote
// host) is refused, so a token never travels in the clear or to a relative address.
bool isUsableProxyBase(const QString &baseURL);
