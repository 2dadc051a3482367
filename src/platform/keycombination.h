#pragma once

#include <QByteArray>
#include <QFlags>
#include <QString>
#include <QtCore/qnamespace.h>
#include <QtGlobal>

#include <optional>

// A key combination as the user defaults store it: the X11 keycode of the physical key and a mask of
// Ctrl, Alt, Shift and Meta. The mask bits are the X11 core masks for Shift, Control, Mod1 and Mod4;
// lock keys are never part of a combination.
struct KeyCombination {
    enum Modifier : quint32 {
        Shift = 0x01,
        Control = 0x04,
        Alt = 0x08,
        Meta = 0x40,
    };
    static constexpr quint32 modifierMask = Shift | Control | Alt | Meta;

    quint32 keyCode = 0;
    quint32 modifiers = 0;

    friend bool operator==(const KeyCombination &, const KeyCombination &) = default;

    // {"carbonKeyCode":65,"carbonModifiers":5}
    QByteArray toJson() const;
    // Absent when the text is not an object with an X11 keycode (8..255) and an integer mask.
    // Bits outside the four modifiers are dropped.
    static std::optional<KeyCombination> fromJson(const QByteArray &json);
    // The mask of the four modifiers among Qt's; the lock keys and the keypad drop out.
    static quint32 modifiersOf(Qt::KeyboardModifiers held);
    // "Ctrl+Alt+Shift+Meta+" in that order, for the modifiers present.
    QString modifierText() const;
};
