/*
 * Fetches the update feed and turns the reply into a status, a version with its link, and a
 * notice. The user's checks and the timer's both go through check(), which lets one run at a time,
 * then fetch(), which awaits the reply, then finished(), which compares the newest release with
 * the running version. settle() stores the status and signals it. The flag byUser travels the
 * whole way and decides what is reported when nothing newer turns up.
 */
#include "updatechecker.h"

#include "appcast.h"
#include "updateversion.h"

#include "httpexchange.h"

#include <QCoroTask>
#include <QHostAddress>
#include <QNetworkAccessManager>
#include <QNetworkRequest>

UpdateChecker::UpdateChecker(QString currentVersion, std::function<QString()> feedURL, QObject *parent)
    : QObject(parent),
      m_currentVersion(std::move(currentVersion)),
      m_feedURL(std::move(feedURL)),
      m_network(new QNetworkAccessManager(this))
{
    // Only prepared here; the timer stays idle until startScheduledChecks() starts it.
    m_schedule.setInterval(checkIntervalMs);
    connect(&m_schedule, &QTimer::timeout, this, &UpdateChecker::checkInBackground);
}

// A check under way ends with its manager, a child.
UpdateChecker::~UpdateChecker() = default;

bool UpdateChecker::canCheckForUpdates() const
{
    return !m_checking && isUsableFeed(QUrl(m_feedURL().trimmed()));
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
    // The switch has no default, so a compiler can warn of a status left out; this return serves a
    // value outside the enum.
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
    // The timer first fires after a full interval, so the first check is made directly.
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
    // QHostAddress resolves no names: any name gives a null address, which is not loopback, so
    // localhost has to be compared as text.
    return scheme == QLatin1String("http")
        && (url.host().compare(QLatin1String("localhost"), Qt::CaseInsensitive) == 0 || host.isLoopback());
}

void UpdateChecker::check(bool byUser)
{
    if (m_checking)
        return;
    const QUrl feed(m_feedURL().trimmed(), QUrl::StrictMode);
    if (!isUsableFeed(feed))
        return;
    // Set before the signal, so that a listener reading canCheckForUpdates() already gets false.
    m_checking = true;
    Q_EMIT canCheckForUpdatesChanged();
    // A background check leaves the status alone, so a notice on show stays up while it runs.
    if (byUser)
        settle(Status::Checking);
    // Detached: it ends by itself, at the latest at the deadline or with this object.
    auto task = fetch(feed, byUser);
    Q_UNUSED(task);
}

QCoro::Task<void> UpdateChecker::fetch(QUrl feed, bool byUser)
{
    // This object may be destroyed while the reply is awaited; the guard then keeps finished()
    // from being called on it.
    QPointer<UpdateChecker> self(this);
    QNetworkRequest request(feed);
    request.setAttribute(QNetworkRequest::RedirectPolicyAttribute, QNetworkRequest::NoLessSafeRedirectPolicy);
    const HttpOutcome outcome = co_await HttpExchange::send(
        m_network, request, "GET", QByteArray(),
        {.idleTimeout = m_limits.idle, .totalTimeout = m_limits.total, .maxBytes = maxFeedBytes});
    if (self)
        self->finished(outcome, byUser);
}

void UpdateChecker::finished(const HttpOutcome &outcome, bool byUser)
{
    // Cleared whatever the outcome, or no later check could begin.
    m_checking = false;
    Q_EMIT canCheckForUpdatesChanged();
    std::optional<Appcast::Release> newest;
    QString failure;
    // The order matters: the body is parsed only after a complete, successful reply, and newest is
    // set only when no earlier test failed.
    if (outcome.failure)
        failure = *outcome.failure;
    else if (outcome.truncated)
        failure = QStringLiteral("the update feed is too large.");
    else if (!outcome.isSuccess())
        failure = QStringLiteral("the update feed answered with HTTP %1.").arg(outcome.status);
    else if (!(newest = Appcast::newest(outcome.body)))
        failure = QStringLiteral("the update feed lists no version that can be read.");

    if (newest && UpdateVersion::compare(newest->version, m_currentVersion) > 0) {
        // Must be compared before the assignment below. With 1.3 offered and put away, finding 1.3
        // again keeps the notice away, while 1.4 brings it back.
        const bool newVersion = newest->version != m_availableVersion;
        m_availableVersion = newest->version;
        m_releaseLink = newest->link;
        // If the status is UpdateAvailable already, clearing the flag shows the notice before
        // settle() notes its old value, so settle() would see no change and the signal has to go
        // out here.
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
    // A background check gets here only with a readable feed and returns to Idle, so a release
    // withdrawn from the feed takes its notice along.
    settle(byUser ? (newest ? Status::UpToDate : Status::Failed) : Status::Idle, failure);
}

void UpdateChecker::settle(Status status, const QString &failure)
{
    // Noted before m_status changes, since showsNotice() is worked out from it.
    const bool noticeWas = showsNotice();
    m_status = status;
    m_failure = failure;
    Q_EMIT statusChanged();
    if (showsNotice() != noticeWas)
        Q_EMIT showsNoticeChanged();
}
