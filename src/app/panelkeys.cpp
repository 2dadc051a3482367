#include "panelkeys.h"

namespace {
PanelKeys::Decision consume(PanelKeys::Action action)
{
    return {action, true, 0};
}

PanelKeys::Decision escapeOnChat(const PanelKeys::State &s)
{
    using Action = PanelKeys::Action;
    if (s.controlTakesEscape)
        return {};
    if (s.showCheatSheet)
        return consume(Action::CloseCheatSheet);
    if (s.showPalette)
        return consume(Action::ClosePalette);
    if (s.showSwitcher)
        return consume(Action::CloseSwitcher);
    if (s.showPreview)
        return consume(Action::ClosePreview);
    if (s.showFollowUps)
        return consume(Action::CloseFollowUps);
    if (s.isStreaming)
        return consume(Action::StopGeneration);
    if (s.isPinned)
        return {Action::Unpin, false, 0};  // unpinned, and the key goes on
    return consume(Action::Hide);
}

// The key's place in the digit row where it is known, else the digit it types (the keypad's digits
// have no place in the row).
int digitOf(int key, int digitRowPlace)
{
    if (digitRowPlace >= 1 && digitRowPlace <= 9)
        return digitRowPlace;
    if (key >= Qt::Key_1 && key <= Qt::Key_9)
        return key - Qt::Key_0;
    return 0;
}
}  // namespace

PanelKeys::Decision PanelKeys::decide(int key, Qt::KeyboardModifiers modifiers, const State &state, int digitRowPlace)
{
    // Our own menus and dialogs handle their keys themselves.
    if (!state.inPanel)
        return {};

    // Lock keys and the keypad flag never matter; Ctrl alone does.
    const Qt::KeyboardModifiers chord
        = modifiers & (Qt::ControlModifier | Qt::AltModifier | Qt::ShiftModifier | Qt::MetaModifier);
    if (state.screen == PanelScreen::Chat && chord == Qt::ControlModifier) {
        if (const int digit = digitOf(key, digitRowPlace))
            return {Action::OpenThread, true, digit};
    }

    if (key != Qt::Key_Escape)
        return {};
    switch (state.screen) {
    case PanelScreen::Chat:
        return escapeOnChat(state);
    case PanelScreen::Settings:
        if (state.controlTakesEscape)
            return {};
        return consume(Action::BackToChat);
    case PanelScreen::Onboarding:
        break;
    }
    return {};
}
