#pragma once

#include "panelscreen.h"

#include <Qt>

// The panel's own keys. Escape goes through one fixed order, the first rule that applies winning:
// a control that takes Escape itself (a rename field), the cheat sheet, the command palette (the
// input's "/" list, closed by taking back the command being typed), the chat switcher, the source
// preview, the follow-up questions, a running answer, the pin, and last the panel itself.
// Popovers and menus are windows of their own and close on their own Escape. On the settings a
// control that takes Escape itself (a text field undoing its edit, an open list) goes first, and
// then Escape goes back to the chat. Ctrl with a digit 1-9 opens one of the nine newest chats; the
// digit is that of the key's place in the digit row where it is known, so that layouts whose digits
// need Shift (French, say) work the same.
class PanelKeys {
public:
    struct State {
        PanelScreen screen = PanelScreen::Chat;
        bool inPanel = false;  // the key went to the panel's window
        bool showCheatSheet = false;
        bool showPalette = false;
        bool showSwitcher = false;
        bool showPreview = false;
        bool showFollowUps = false;
        bool isStreaming = false;
        bool isPinned = false;
        // On the chat the focused control claims Escape (a rename field); on the settings a text field
        // has the keyboard, or a list is open.
        bool controlTakesEscape = false;
    };

    enum class Action {
        PassOn,
        OpenThread,
        CloseCheatSheet,
        ClosePalette,
        CloseSwitcher,
        ClosePreview,
        CloseFollowUps,
        StopGeneration,
        Unpin,
        Hide,
        BackToChat,
    };

    struct Decision {
        Action action = Action::PassOn;
        bool consumed = false;
        int position = 0;  // for OpenThread: 1 to 9

        friend bool operator==(const Decision &, const Decision &) = default;
    };

    // `digitRowPlace`: 1 to 9 when the key is that key of the digit row, else 0.
    static Decision decide(int key, Qt::KeyboardModifiers modifiers, const State &state, int digitRowPlace = 0);
};
