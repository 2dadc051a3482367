#include "requestsetuperror.h"

#include "headercredential.h"
#include "logging.h"

#include <QUrl>

namespace {

// Enough of the address to recognise it, never a query or user info that might hold a secret.
QString shown(const QString &address)
{
    return loggableUrl(QUrl(address));
}

}  // namespace

RequestSetupError RequestSetupError::unusableAddress(const QString &address)
{
    return RequestSetupError(
        QStringLiteral("The AI service address \"%1\" is not a valid https URL. Check your settings.")
            .arg(shown(address)));
}

RequestSetupError RequestSetupError::unusableProxy(const QString &address)
{
    return RequestSetupError(QStringLiteral("The workspace proxy address \"%1\" is not a valid https URL. Ask your "
                                            "workspace admin to check the proxy settings.")
                                 .arg(shown(address)));
}

RequestSetupError RequestSetupError::unusableCredential(const QString &name)
{
    return RequestSetupError(HeaderCredential::refusal(name));
}
