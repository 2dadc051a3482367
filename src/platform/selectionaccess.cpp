/*
 * Joins fixed facts about the display and the current state of the accessibility bus into one
 * verdict. obstacle() holds the checks and their order; status() and canGrant() derive from it, so
 * the three agree. No verdict is stored, so each getter works it out anew, and the bus's own
 * signals are passed on to tell views when to ask again.
 */
#include "selectionaccess.h"

SelectionAccess::SelectionAccess(DisplaySupport display, QDBusConnection bus, QObject *parent)
    : QObject(parent), m_display(display), m_accessibility(std::move(bus))
{
    // Connected before the first refresh(), so that a change or failure it brings about is passed
    // on.
    connect(&m_accessibility, &AccessibilityBus::stateChanged, this, &SelectionAccess::statusChanged);
    connect(&m_accessibility, &AccessibilityBus::enableFailed, this, &SelectionAccess::grantFailed);
    refresh();
}

std::unique_ptr<SelectionAccess> SelectionAccess::create()
{
    return std::make_unique<SelectionAccess>(DisplaySupport::current(), QDBusConnection::sessionBus());
}

SelectionAccess::Obstacle SelectionAccess::obstacle() const
{
    // The display is checked before the bus: without X11 the answer is NoX11Session even if
    // accessibility is off too, and the user is not asked to switch on something that would not
    // help.
    if (!m_display.x11Session)
        return Obstacle::NoX11Session;
    if (!m_display.xtest)
        return Obstacle::NoXTest;
    if (!m_display.primarySelection)
        return Obstacle::NoPrimarySelection;
    switch (m_accessibility.state()) {
    case AccessibilityBus::State::On:
        return Obstacle::None;
    case AccessibilityBus::State::Missing:
        return Obstacle::AccessibilityMissing;
    // Unknown counts as off, so until the bus's state is known status() is Missing and canGrant()
    // is true.
    case AccessibilityBus::State::Unknown:
    case AccessibilityBus::State::Off:
        break;
    }
    return Obstacle::AccessibilityOff;
}

SelectionAccess::Status SelectionAccess::status() const
{
    switch (obstacle()) {
    case Obstacle::None:
        return Status::Granted;
    // The display's facts do not change during this object's life, so these obstacles are final,
    // while those of the bus can be lifted.
    case Obstacle::NoX11Session:
    case Obstacle::NoXTest:
    case Obstacle::NoPrimarySelection:
        return Status::Unavailable;
    case Obstacle::AccessibilityMissing:
    case Obstacle::AccessibilityOff:
        break;
    }
    return Status::Missing;
}

void SelectionAccess::refresh()
{
    // Without the display's part the bus does not matter.
    if (m_display.x11Session && m_display.xtest && m_display.primarySelection)
        m_accessibility.refresh();
}

void SelectionAccess::grant()
{
    // With any other obstacle, or with access already there, the call does nothing and no signal
    // follows from it.
    if (canGrant())
        m_accessibility.enable();
}

QString SelectionAccess::obstacleText(Obstacle obstacle)
{
    // A new Obstacle needs its text here; without one it would yield the empty string that stands
    // for None.
    switch (obstacle) {
    case Obstacle::None:
        return {};
    case Obstacle::NoX11Session:
        return QStringLiteral("Reading the text selected in other applications needs an X11 session; this session "
                              "does not offer it.");
    case Obstacle::NoXTest:
        return QStringLiteral("The X server lacks the XTest extension, which copying a selection needs.");
    case Obstacle::NoPrimarySelection:
        return QStringLiteral("This display keeps no PRIMARY selection.");
    case Obstacle::AccessibilityMissing:
        return QStringLiteral("The desktop's accessibility service (AT-SPI) is not installed. Install at-spi2-core, "
                              "then come back here.");
    case Obstacle::AccessibilityOff:
        return QStringLiteral("Grant Access turns on the desktop's accessibility service (AT-SPI), through which "
                              "applications share their selected text. Applications already open may need a "
                              "restart.");
    }
    return {};
}
