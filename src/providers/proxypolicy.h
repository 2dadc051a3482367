#pragma once

#include <QString>

// Whether a credential may be sent to this API root: an absolute https URL with a host, or plain
// http to a loopback host. Anything else (empty, relative, another scheme, http to a remote
// host) is refused, so a token never travels in the clear or to a relative address.
bool isUsableProxyBase(const QString &baseURL);
