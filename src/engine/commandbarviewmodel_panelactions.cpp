// The panel's shortcuts that act on chats and answers: going through the chat list, and handing
// the last answer back to the application used before.

#include "commandbarviewmodel.h"

#include "threadstore.h"

void CommandBarViewModel::cycleThread(int offset)
{
    const QList<ThreadIndexEntry> &index = m_stores.threads.index();
    if (index.isEmpty())
        return;
    const std::optional<ChatThread> &active = m_stores.threads.activeThread();
    qsizetype position = 0;
    for (qsizetype i = 0; active && i < index.size(); ++i) {
        if (index.at(i).id == active->id) {
            position = i;
            break;
        }
    }
    const qsizetype count = index.size();
    const qsizetype next = ((position + offset) % count + count) % count;
    setShowSwitcher(false);
    switchToThread(index.at(next).id);
}

void CommandBarViewModel::closePanelAndPaste()
{
    const std::optional<QString> answer = lastAssistantText();
    if (m_state.kind() != BarState::Kind::Done || !answer)
        return;
    Q_EMIT closePanelAndPasteRequested(*answer);
}
