#pragma once

#include "accessibilitybus.h"
#include "displaysupport.h"

#include <QObject>

#include <memory>

// Whether this session lets the application read the text selected in other applications: the
// display must offer an X11 session with XTest and the PRIMARY selection, and the desktop's
// accessibility bus must be switched on. The display is judged once; the bus is asked again on
// each refresh(). Lives on the GUI thread.
class SelectionAccess : public QObject {
    Q_OBJECT
    Q_PROPERTY(Status status READ status NOTIFY statusChanged)
    Q_PROPERTY(Obstacle obstacle READ obstacle NOTIFY statusChanged)
    Q_PROPERTY(bool canGrant READ canGrant NOTIFY statusChanged)

public:
    enum class Status {
        Granted,
        Missing,  // the user can give it (see obstacle)
        Unavailable,  // this session cannot offer it
    };
    Q_ENUM(Status)

    // The first thing in the way, in the order the checks are made.
    enum class Obstacle {
        None,
        NoX11Session,
        NoXTest,
        NoPrimarySelection,
        AccessibilityMissing,  // the accessibility bus is not installed
        AccessibilityOff,
    };
    Q_ENUM(Obstacle)

    SelectionAccess(DisplaySupport display, QDBusConnection bus, QObject *parent = nullptr);
    // For this application's display and session bus.
    static std::unique_ptr<SelectionAccess> create();

    Status status() const;
    Obstacle obstacle() const;
    // Granting is one switch away: the accessibility bus is installed but off.
    bool canGrant() const
    {
        return obstacle() == Obstacle::AccessibilityOff;
    }

    // Why access is not there, in the words the views show; empty for None.
    Q_INVOKABLE static QString obstacleText(Obstacle obstacle);

    Q_INVOKABLE void refresh();
    // Switches the accessibility bus on; a refusal comes as grantFailed().
    Q_INVOKABLE void grant();

Q_SIGNALS:
    void statusChanged();
    void grantFailed(const QString &message);

private:
    DisplaySupport m_display;
    AccessibilityBus m_accessibility;
};
