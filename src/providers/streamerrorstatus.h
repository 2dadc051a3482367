#pragma once

#include <QString>
#include <QtGlobal>

// The HTTP status an error reported inside a 2xx stream stands for, so that the engine retries
// what is worth retrying: overload -> 503, rate limit -> 429, a refusal type -> its own status,
// anything else -> 500. `type` and `code` are the provider's error type and code texts.
qint64 statusForStreamError(const QString &type, const QString &code = {});
