/*
 * Prepares what a keyed web call needs: a network manager, a URL below a service's base and a
 * request that carries the key. The URL from endpoint can go straight into keyedRequest, whose
 * empty result means that the key cannot travel in a header; unusableKeyText then words the
 * refusal. Nothing is sent from here.
 */
#include "webservices.h"

#include "headercredential.h"

#include <QCoreApplication>

QNetworkAccessManager *WebServices::networkAccess() const
{
    if (network)
        return network;
    // One manager for the process, like the platform's shared session; it lives on the GUI
    // thread, where the tools run, and goes with the application object.
    static QPointer<QNetworkAccessManager> shared;
    if (!shared)
        shared = new QNetworkAccessManager(QCoreApplication::instance());
    return shared;
}

QUrl WebServices::endpoint(const QUrl &base, const QString &path)
{
    if (!base.isValid() || base.host().isEmpty() || (base.scheme() != u"https" && base.scheme() != u"http"))
        return QUrl();
    QUrl url = base;
    QString prefix = base.path();
    // A base path of "/v1/" and a path of "/search" join as "/v1/search"; `path` has to bring its
    // own leading slash.
    while (prefix.endsWith(u'/'))
        prefix.chop(1);
    url.setPath(prefix + path);
    url.setQuery(QString());
    url.setFragment(QString());
    return url;
}

std::optional<QNetworkRequest> WebServices::keyedRequest(const QUrl &url, const QByteArray &header,
                                                         const QByteArray &prefix, const QString &key)
{
    const std::optional<QByteArray> bytes = HeaderCredential::bytes(key);
    if (!bytes)
        return std::nullopt;
    QNetworkRequest request(url);
    request.setAttribute(QNetworkRequest::RedirectPolicyAttribute, QNetworkRequest::SameOriginRedirectPolicy);
    request.setRawHeader(header, prefix + *bytes);
    return request;
}

QString WebServices::unusableKeyText(const QString &keyName)
{
    return QStringLiteral("Error: ") + HeaderCredential::refusal(keyName);
}
