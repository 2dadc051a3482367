// The last question again: sent anew, or brought back into the input.

#include "commandbarviewmodel.h"

void CommandBarViewModel::retryLast()
{
    const std::optional<QString> question = lastUserText();
    if (!question)
        return;
    setState(BarState::empty());
    send(*question, {}, QueryMode::normal);
}

bool CommandBarViewModel::recallLastQuery()
{
    if (!m_inputText.isEmpty())
        return false;
    const std::optional<QString> question = lastUserText();
    if (!question)
        return false;
    setInputText(*question);
    return true;
}
