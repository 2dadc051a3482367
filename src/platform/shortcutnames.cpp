/*
 * Builds one constant list that holds each shortcut's raw text and default combination, and hands
 * out references into it. The named accessors go through at(), which uses Index as a position in
 * that list, while find() searches it by raw text, so both lead to the same objects. The list is
 * made on the first call to all(), so even a caller in another file's static initialiser gets a
 * finished one. Index and the list must keep the same order.
 */
#include "shortcutnames.h"

namespace {
// X11 keycodes of the physical keys (evdev keymap).
enum Key : quint32 {
    // Each value is the kernel's evdev code plus 8: Escape is 1 there and 9 here, Space 57 and 65.
    escapeKey = 9,
    wKey = 25,
    rKey = 27,
    tKey = 28,
    iKey = 31,
    pKey = 33,
    sKey = 39,
    kKey = 45,
    cKey = 54,
    vKey = 55,
    nKey = 57,
    slashKey = 61,
    spaceKey = 65,
    upKey = 111,
    downKey = 116,
};

constexpr quint32 ctrl = KeyCombination::Control;
constexpr quint32 ctrlShift = KeyCombination::Control | KeyCombination::Shift;

// Each enumerator is a position in all(): NewTempChat is 3, the fourth entry. One added or moved
// here without the same change in the list makes accessors return a neighbour's shortcut.
enum Index {
    TogglePanel,
    PasteAsContext,
    NewChat,
    NewTempChat,
    RetryLast,
    StopGeneration,
    CycleThreadNext,
    CycleThreadPrev,
    ChatSwitcher,
    ClosePanel,
    CopyLastResponse,
    SpeakLastResponse,
    InsertAtCursor,
    TogglePin,
    ToggleSidebar,
    CheatSheet,
};

// The raw text also ends the settings key in ShortcutStore, so changing it leaves a user's
// recorded combination behind under the old key.
ShortcutName named(const char *raw, quint32 keyCode, quint32 modifiers)
{
    return ShortcutName(QString::fromLatin1(raw), KeyCombination{keyCode, modifiers});
}

const ShortcutName &at(Index index)
{
    return ShortcutNames::all().at(index);
}
}  // namespace

const QList<ShortcutName> &ShortcutNames::all()
{
    // In the order of Index.
    static const QList<ShortcutName> names{
        named("togglePanel", spaceKey, ctrlShift),
        named("pasteAsContext", vKey, ctrlShift),
        named("newChat", nKey, ctrl),
        named("newTempChat", nKey, ctrlShift),
        named("retryLast", rKey, ctrl),
        named("stopGeneration", escapeKey, 0),
        named("cycleThreadNext", downKey, ctrlShift),
        named("cycleThreadPrev", upKey, ctrlShift),
        named("chatSwitcher", kKey, ctrl),
        named("closePanel", wKey, ctrl),
        named("copyLastResponse", cKey, ctrlShift),
        named("speakLastResponse", sKey, ctrlShift),
        named("insertAtCursor", iKey, ctrl),
        named("togglePin", pKey, ctrl),
        named("toggleSidebar", tKey, ctrlShift),
        named("cheatSheet", slashKey, ctrl),
    };
    return names;
}

// Compares exactly, case included: "newchat" finds nothing. The pointer leads into the shared
// list, so the caller must not delete it.
const ShortcutName *ShortcutNames::find(const QString &rawValue)
{
    for (const ShortcutName &name : all()) {
        if (name.rawValue() == rawValue)
            return &name;
    }
    return nullptr;
}

const ShortcutName &ShortcutNames::togglePanel()
{
    return at(TogglePanel);
}
const ShortcutName &ShortcutNames::pasteAsContext()
{
    return at(PasteAsContext);
}
const ShortcutName &ShortcutNames::newChat()
{
    return at(NewChat);
}
const ShortcutName &ShortcutNames::newTempChat()
{
    return at(NewTempChat);
}
const ShortcutName &ShortcutNames::retryLast()
{
    return at(RetryLast);
}
const ShortcutName &ShortcutNames::stopGeneration()
{
    return at(StopGeneration);
}
const ShortcutName &ShortcutNames::cycleThreadNext()
{
    return at(CycleThreadNext);
}
const ShortcutName &ShortcutNames::cycleThreadPrev()
{
    return at(CycleThreadPrev);
}
const ShortcutName &ShortcutNames::chatSwitcher()
{
    return at(ChatSwitcher);
}
const ShortcutName &ShortcutNames::closePanel()
{
    return at(ClosePanel);
}
const ShortcutName &ShortcutNames::copyLastResponse()
{
    return at(CopyLastResponse);
}
const ShortcutName &ShortcutNames::speakLastResponse()
{
    return at(SpeakLastResponse);
}
const ShortcutName &ShortcutNames::insertAtCursor()
{
    return at(InsertAtCursor);
}
const ShortcutName &ShortcutNames::togglePin()
{
    return at(TogglePin);
}
const ShortcutName &ShortcutNames::toggleSidebar()
{
    return at(ToggleSidebar);
}
const ShortcutName &ShortcutNames::cheatSheet()
{
    return at(CheatSheet);
}
