/*
 * Ties an UpdateChecker to the user defaults and republishes whether a check may start. The
 * checker gets a callback instead of an address, so a feed changed in the defaults is seen the
 * next time it asks.
 */
#include "updatercontroller.h"

#include "updatechecker.h"
#include "userdefaults.h"

#include <QTimer>

const QString UpdaterController::feedURLKey = QStringLiteral("updateFeedURL");

UpdaterController::UpdaterController(UserDefaults &defaults, const QString &currentVersion, QObject *parent)
    : QObject(parent), m_defaults(defaults)
{
    m_standardController = new UpdateChecker(
        currentVersion, [this] { return feedURLString(); }, this);
    // The starting value is read directly, since the signal reports later changes only.
    m_canCheckForUpdates = m_standardController->canCheckForUpdates();
    connect(m_standardController, &UpdateChecker::canCheckForUpdatesChanged, this, [this] {
        const bool can = m_standardController->canCheckForUpdates();
        // A signal that brings the same value stops here, so views are told of real changes only.
        if (can == m_canCheckForUpdates)
            return;
        m_canCheckForUpdates = can;
        Q_EMIT canCheckForUpdatesChanged();
    });
    // The first check waits for the event loop, so that making the controller sends nothing.
    QTimer::singleShot(0, m_standardController, &UpdateChecker::startScheduledChecks);
}

UpdaterController::~UpdaterController() = default;

QString UpdaterController::feedURLString() const
{
    // A missing entry and one of blanks alone both become the empty string.
    return m_defaults.string(feedURLKey).value_or(QString()).trimmed();
}
