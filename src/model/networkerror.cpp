/*
 * Separates dropped connections from all other error codes; a timeout or a cancellation does not
 * count as lost.
 */
#include "networkerror.h"

bool NetworkError::isConnectionLost() const
{
    switch (m_code) {
    case QNetworkReply::RemoteHostClosedError:
    case QNetworkReply::TemporaryNetworkFailureError:
    case QNetworkReply::NetworkSessionFailedError:
    case QNetworkReply::ProxyConnectionClosedError:
        return true;
    default:
        return false;
    }
}
