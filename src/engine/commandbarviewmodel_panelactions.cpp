// The panel's shortcut that hands the last answer back to the application used before.

#include "commandbarviewmodel.h"

void CommandBarViewModel::closePanelAndPaste()
{
    const std::optional<QString> answer = lastAssistantText();
    if (m_state.kind() != BarState::Kind::Done || !answer)
        return;
    Q_EMIT closePanelAndPasteRequested(*answer);
}
