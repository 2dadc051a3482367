#include "updatechecker.h"

#include "appcast.h"
#include "updateversion.h"

#include <QHostAddress>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QNetworkRequest>

UpdateChecker::UpdateChecker(QString currentVersion, std::function<QString()> feedURL, QObject *parent)
    : QObject(parent),
      m_currentVersion(std::move(currentVersion)),
      m_feedURL(std::move(feedURL)),
      m_network(new QNetworkAccessManager(this))
{
    m_schedule.setInterval(checkIntervalMs);
    connect(&m_schedule, &QTimer::timeout, this, &UpdateChecker::checkInBackground);
}

UpdateChecker::~UpdateChecker()
{
    if (m_reply)
        m_reply->abort();
}

bool UpdateChecker::canCheckForUpdates() const
{
    return !m_reply && isUsableFeed(QUrl(m_feedURL().trimmed()));
}

QString UpdateChecker::statusText() const
{
    switch (m_status) {
    case Status::Idle:
        return isUsableFeed(QUrl(m_feedURL().trimmed())) ? QString()
                                                         : QStringLiteral("No update feed is set, so Velnora does not "
                                                                          "look for updates.");
    case Status::Checking:
        return QStringLiteral("Checking for updates…");
    case Status::UpToDate:
        return QStringLiteral("Velnora %1 is the newest version.").arg(m_currentVersion);
    case Status::UpdateAvailable:
        return QStringLiteral("Velnora %1 is available (you have %2).").arg(m_availableVersion, m_currentVersion);
    case Status::Failed:
        return QStringLiteral("Could not check for updates: %1").arg(m_failure);
    }
    return QString();
}

void UpdateChecker::checkForUpdates()
{
    check(true);
}

void UpdateChecker::checkInBackground()
{
    check(false);
}

void UpdateChecker::startScheduledChecks()
{
    m_schedule.start();
    checkInBackground();
}

void UpdateChecker::dismissNotice()
{
    if (m_noticeDismissed)
        return;
    m_noticeDismissed = true;
    Q_EMIT showsNoticeChanged();
}

bool UpdateChecker::isUsableFeed(const QUrl &url)
{
    if (!url.isValid() || url.host().isEmpty())
        return false;
    const QString scheme = url.scheme().toLower();
    if (scheme == QLatin1String("https"))
        return true;
    // Plain HTTP only to this machine, where nothing on the way can change the answer.
    const QHostAddress host(url.host());
    return scheme == QLatin1String("http")
        && (url.host().compare(QLatin1String("localhost"), Qt::CaseInsensitive) == 0 || host.isLoopback());
}

void UpdateChecker::check(bool byUser)
{
    if (m_reply)
        return;
    const QUrl feed(m_feedURL().trimmed(), QUrl::StrictMode);
    if (!isUsableFeed(feed))
        return;
    QNetworkRequest request(feed);
    request.setTransferTimeout(timeoutMs);
    request.setAttribute(QNetworkRequest::RedirectPolicyAttribute, QNetworkRequest::NoLessSafeRedirectPolicy);
    m_reply = m_network->get(request);
    QNetworkReply *reply = m_reply;
    connect(reply, &QNetworkReply::downloadProgress, reply, [reply](qint64 received, qint64) {
        if (received > maxFeedBytes)
            reply->abort();
    });
    connect(reply, &QNetworkReply::finished, this, [this, reply, byUser] { finished(reply, byUser); });
    Q_EMIT canCheckForUpdatesChanged();
    if (byUser)
        settle(Status::Checking);
}

void UpdateChecker::finished(QNetworkReply *reply, bool byUser)
{
    reply->deleteLater();
    m_reply.clear();
    Q_EMIT canCheckForUpdatesChanged();
    const int status = reply->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt();
    std::optional<Appcast::Release> newest;
    QString failure;
    if (reply->error() == QNetworkReply::OperationCanceledError)
        failure = QStringLiteral("the update feed is too large, or did not answer in time.");
    else if (reply->error() != QNetworkReply::NoError && status == 0)
        failure = reply->errorString();
    else if (status < 200 || status >= 300)
        failure = QStringLiteral("the update feed answered with HTTP %1.").arg(status);
    else if (!(newest = Appcast::newest(reply->readAll())))
        failure = QStringLiteral("the update feed lists no version that can be read.");

    if (newest && UpdateVersion::compare(newest->version, m_currentVersion) > 0) {
        const bool newVersion = newest->version != m_availableVersion;
        m_availableVersion = newest->version;
        m_releaseLink = newest->link;
        if (newVersion && m_noticeDismissed) {
            m_noticeDismissed = false;
            Q_EMIT showsNoticeChanged();
        }
        settle(Status::UpdateAvailable);
        return;
    }
    if (!byUser && !newest)
        return;  // a check of its own that failed says nothing, and forgets nothing it knew
    m_availableVersion.clear();
    m_releaseLink.clear();
    settle(byUser ? (newest ? Status::UpToDate : Status::Failed) : Status::Idle, failure);
}

void UpdateChecker::settle(Status status, const QString &failure)
{
    const bool noticeWas = showsNotice();
    m_status = status;
    m_failure = failure;
    Q_EMIT statusChanged();
    if (showsNotice() != noticeWas)
        Q_EMIT showsNoticeChanged();
}
