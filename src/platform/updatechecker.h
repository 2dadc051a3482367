#pragma once

#include <QObject>
#include <QPointer>
#include <QString>
#include <QTimer>
#include <QUrl>

#include <chrono>
#include <functional>

class QNetworkAccessManager;
struct HttpOutcome;
namespace QCoro {
template <typename T>
class Task;
}

// Looks for a newer version of the application in its update feed and tells of it, with a link to
// read about and download it. It only checks and informs: it never downloads or installs anything.
// It checks by itself once a day, and when asked; a check asked for by the user also reports that
// the application is up to date, or why the feed could not be read. Lives on the GUI thread.
class UpdateChecker : public QObject {
    Q_OBJECT
    Q_PROPERTY(bool canCheckForUpdates READ canCheckForUpdates NOTIFY canCheckForUpdatesChanged)
    Q_PROPERTY(Status status READ status NOTIFY statusChanged)
    Q_PROPERTY(QString statusText READ statusText NOTIFY statusChanged)
    Q_PROPERTY(QString availableVersion READ availableVersion NOTIFY statusChanged)
    // Empty when the feed names no web page for it.
    Q_PROPERTY(QString releaseLink READ releaseLinkText NOTIFY statusChanged)
    Q_PROPERTY(bool showsNotice READ showsNotice NOTIFY showsNoticeChanged)

public:
    // `UpToDate` and `Failed` only follow a check the user asked for.
    enum class Status { Idle, Checking, UpToDate, UpdateAvailable, Failed };
    Q_ENUM(Status)

    // Read no further: no appcast is larger.
    static constexpr qint64 maxFeedBytes = 2 * 1024 * 1024;
    static constexpr int checkIntervalMs = 24 * 60 * 60 * 1000;

    // How long a check may wait: for the next bytes, and for the whole feed.
    struct TimeLimits {
        std::chrono::milliseconds idle = std::chrono::seconds(30);
        std::chrono::milliseconds total = std::chrono::seconds(60);
    };

    // `currentVersion` is this application's; `feedURL` answers the feed's address when a check
    // begins, empty when there is to be no check.
    UpdateChecker(QString currentVersion, std::function<QString()> feedURL, QObject *parent = nullptr);
    ~UpdateChecker() override;

    // False while a check runs, and when there is no feed to check.
    bool canCheckForUpdates() const;
    Status status() const
    {
        return m_status;
    }
    // What the settings show of the last check the user asked for, or that there is no feed.
    QString statusText() const;
    QString availableVersion() const
    {
        return m_availableVersion;
    }
    QUrl releaseLink() const
    {
        return m_releaseLink;
    }
    QString releaseLinkText() const
    {
        return m_releaseLink.toString();
    }
    // A newer version is known and the user has not put its notice away.
    bool showsNotice() const
    {
        return m_status == Status::UpdateAvailable && !m_noticeDismissed;
    }

    // A check the user asked for.
    Q_INVOKABLE void checkForUpdates();
    // A check of its own: silent unless it finds a newer version.
    void checkInBackground();
    // A check now and then once a day.
    void startScheduledChecks();
    void setTimeLimits(TimeLimits limits)
    {
        m_limits = limits;
    }
    // Puts the notice away; a later check brings it back only for a version newer still.
    Q_INVOKABLE void dismissNotice();

Q_SIGNALS:
    void canCheckForUpdatesChanged();
    void statusChanged();
    void showsNoticeChanged();

private:
    void check(bool byUser);
    QCoro::Task<void> fetch(QUrl feed, bool byUser);
    void finished(const HttpOutcome &outcome, bool byUser);
    void settle(Status status, const QString &failure = QString());
    static bool isUsableFeed(const QUrl &url);

    QString m_currentVersion;
    std::function<QString()> m_feedURL;
    QNetworkAccessManager *m_network = nullptr;  // a child
    TimeLimits m_limits;
    bool m_checking = false;
    QTimer m_schedule;
    Status m_status = Status::Idle;
    QString m_failure;
    QString m_availableVersion;
    QUrl m_releaseLink;
    bool m_noticeDismissed = false;
};
