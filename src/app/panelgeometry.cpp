/*
 * Computes panel frames from the screen shown, the stored chat size and the available area, and
 * leaves applying them to the caller. Two flags steer the chat's size: one lasts for a resize
 * gesture, the other records that the user has chosen a size and stops automatic heights. A size
 * change is stored only between beginUserResize() and endUserResize().
 */
#include "panelgeometry.h"

#include "userdefaults.h"

#include <algorithm>
#include <cmath>

QSize PanelGeometry::minimumSize(PanelScreen screen)
{
    switch (screen) {
    case PanelScreen::Chat:
        return {560, 160};
    case PanelScreen::Settings:
        return {760, 560};
    case PanelScreen::Onboarding:
        return {520, 560};
    }
    return {560, 160};
}

std::optional<QSize> PanelGeometry::fixedSize(PanelScreen screen)
{
    switch (screen) {
    case PanelScreen::Chat:
        return std::nullopt;
    case PanelScreen::Settings:
        return QSize(760, 560);
    case PanelScreen::Onboarding:
        return QSize(520, 560);
    }
    return std::nullopt;
}

QRect PanelGeometry::positioned(QSize size, const QRect &available)
{
    int offset = qRound(0.3 * available.height());
    // In an area 1000 high the offset starts at 300; a panel 800 high would overrun, so it moves
    // up to 200. One 1200 high would get -200, which the next line raises to 0.
    if (offset + size.height() >= available.height())
        offset = available.height() - size.height();
    offset = std::max(offset, 0);
    const int x = qRound(available.x() + available.width() / 2.0 - size.width() / 2.0);
    return {QPoint(x, available.y() + offset), size};
}

QRect PanelGeometry::resized(const QRect &frame, QSize size, const std::optional<QRect> &available)
{
    // Going from 580 to 760 wide at x 100 gives 100 + 290 - 380 = 10, so both sides grow by 90.
    int x = qRound(frame.x() + frame.width() / 2.0 - size.width() / 2.0);
    int y = frame.y();
    if (available) {
        const int right = available->x() + available->width();
        const int bottom = available->y() + available->height();
        x = std::min(std::max(x, available->x()), right - size.width());
        y = std::max(std::min(y, bottom - size.height()), available->y());
    }
    return {QPoint(x, y), size};
}

PanelGeometry::PanelGeometry(UserDefaults &defaults) : m_defaults(defaults) {}

std::optional<int> PanelGeometry::storedNumber(const QString &key) const
{
    const std::optional<double> value = m_defaults.number(key);
    if (!value || !std::isfinite(*value))
        return std::nullopt;
    // Clamping comes before the conversion, since a huge stored value would not fit an int.
    return int(std::lround(std::clamp(*value, 0.0, 100000.0)));
}

QSize PanelGeometry::storedChatSize(int desiredHeight)
{
    const QSize minimum = minimumSize(PanelScreen::Chat);
    const int width = storedNumber(widthKey).value_or(defaultChatWidth);
    int height = desiredHeight;
    // A stored height alone marks the size as the user's; a stored width does not.
    if (const auto stored = storedNumber(heightKey)) {
        m_userHasResized = true;
        height = *stored;
    }
    return QSize(std::clamp(width, minimum.width(), maximumSize.width()),
                 std::clamp(height, minimum.height(), maximumSize.height()));
}

QRect PanelGeometry::switchScreen(PanelScreen screen, const QRect &current, const std::optional<QRect> &available,
                                  int desiredHeight)
{
    // Moving between the two other screens leaves the remembered chat frame alone.
    if (m_screen == PanelScreen::Chat && screen != PanelScreen::Chat)
        m_chatFrame = current;
    m_screen = screen;
    // Ends any gesture first, so that noteResize() does not store the size change this switch
    // causes.
    endUserResize();
    if (const auto fixed = fixedSize(screen))
        return resized(current, *fixed, available);
    if (m_chatFrame)
        return *m_chatFrame;
    return resized(current, storedChatSize(desiredHeight), available);
}

std::optional<QRect> PanelGeometry::followDesiredHeight(int desiredHeight, const QRect &frame, bool visible) const
{
    if (!visible || m_screen != PanelScreen::Chat || m_userHasResized || m_userResizing)
        return std::nullopt;
    return QRect(frame.x(), frame.y(), frame.width(), desiredHeight);
}

void PanelGeometry::beginUserResize()
{
    m_userResizing = true;
}

void PanelGeometry::endUserResize()
{
    m_userResizing = false;
}

bool PanelGeometry::noteResize(QSize size, bool visible)
{
    if (!visible || m_screen != PanelScreen::Chat || !m_userResizing)
        return false;
    // From here on followDesiredHeight() returns none, and the stored height keeps it so after a
    // restart, once storedChatSize() has read it.
    m_userHasResized = true;
    m_defaults.setNumber(heightKey, size.height());
    m_defaults.setNumber(widthKey, size.width());
    return true;
}
