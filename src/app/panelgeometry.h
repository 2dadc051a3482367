#pragma once

#include "panelscreen.h"

#include <QRect>
#include <QSize>
#include <QString>

#include <optional>

class UserDefaults;

// Sizes and places the floating panel; no window involved, so it runs without a display. Frames are
// in Qt's screen coordinates (origin top left, y down). The chat screen's size is the user's, stored
// under "Velnora.panelWidth"/"Velnora.panelHeight"; until the user resizes the chat, its height follows
// the height the conversation asks for. Only resizes that follow a user's resize gesture count: sizes
// the application applies itself never reach the stored values.
class PanelGeometry {
public:
    static inline const QString widthKey = QStringLiteral("Velnora.panelWidth");
    static inline const QString heightKey = QStringLiteral("Velnora.panelHeight");
    static constexpr int defaultChatWidth = 580;
    static constexpr QSize initialSize{580, 200};
    static constexpr QSize maximumSize{3000, 2000};

    static QSize minimumSize(PanelScreen screen);
    // The fixed size of the settings and onboarding screens; none for the chat.
    static std::optional<QSize> fixedSize(PanelScreen screen);

    // `size` centred on the screen's available area, its top edge 30 % of the height below the top,
    // moved up when its bottom would leave the area.
    static QRect positioned(QSize size, const QRect &available);
    // `frame` at `size`, keeping its top edge and horizontal centre, then moved into `available`
    // (the right and top limits win when the panel is larger than the area).
    static QRect resized(const QRect &frame, QSize size, const std::optional<QRect> &available);

    // The defaults must outlive the geometry.
    explicit PanelGeometry(UserDefaults &defaults);

    PanelScreen screen() const
    {
        return m_screen;
    }
    bool userHasResized() const
    {
        return m_userHasResized;
    }
    std::optional<QRect> chatFrame() const
    {
        return m_chatFrame;
    }

    // Width stored or 580; height stored (which turns automatic heights off) or `desiredHeight`.
    QSize storedChatSize(int desiredHeight);
    // The frame for showing `screen`, given the current one. Leaving the chat keeps its frame; coming
    // back restores it exactly, position included.
    QRect switchScreen(PanelScreen screen, const QRect &current, const std::optional<QRect> &available,
                       int desiredHeight);
    // The frame for a new desired height: same top edge, growing or shrinking downwards. None when the
    // panel is hidden, not on the chat, or the user has taken over its size.
    std::optional<QRect> followDesiredHeight(int desiredHeight, const QRect &frame, bool visible) const;

    // The user pressed a resize edge: the size changes that follow are theirs.
    void beginUserResize();
    // The application sets the size itself (or hid the panel): later changes are not the user's.
    void endUserResize();
    bool isUserResizing() const
    {
        return m_userResizing;
    }
    // A size change of the window; stores it and returns true when it was the user's on the chat.
    bool noteResize(QSize size, bool visible);

private:
    std::optional<int> storedNumber(const QString &key) const;

    UserDefaults &m_defaults;
    PanelScreen m_screen = PanelScreen::Chat;
    bool m_userHasResized = false;
    bool m_userResizing = false;
    std::optional<QRect> m_chatFrame;
};
