#pragma once

#include <QObject>
#include <QString>

class UpdateChecker;
class UserDefaults;

// The application's updates: starts the check-only updater when it is made, tells it where the
// feed lives and mirrors whether a check may be started now. The panel's views reach the updater
// itself (`standardController`) to check when the user asks and to show what it found. One
// instance lives as long as the process, on the GUI thread.
class UpdaterController : public QObject {
    Q_OBJECT
    Q_PROPERTY(bool canCheckForUpdates READ canCheckForUpdates NOTIFY canCheckForUpdatesChanged)

public:
    // The feed's address in the user defaults. Missing or empty: no checks. There is no default:
    // no feed exists yet that this program could trust with every user's release links.
    static const QString feedURLKey;  // "updateFeedURL"

    // `defaults` must outlive the controller; `currentVersion` is this application's version.
    UpdaterController(UserDefaults &defaults, const QString &currentVersion, QObject *parent = nullptr);
    ~UpdaterController() override;

    UpdateChecker *standardController() const
    {
        return m_standardController;
    }
    bool canCheckForUpdates() const
    {
        return m_canCheckForUpdates;
    }
    // The feed the updater reads, as the defaults hold it when it asks.
    QString feedURLString() const;

Q_SIGNALS:
    void canCheckForUpdatesChanged();

private:
    UserDefaults &m_defaults;
    UpdateChecker *m_standardController = nullptr;  // a child
    bool m_canCheckForUpdates = false;
};
