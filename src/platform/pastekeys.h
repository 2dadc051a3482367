#pragma once

#include <QString>

// The keys a window takes for "paste", by its window class. Most applications paste the clipboard
// on Ctrl+V. Terminals read Ctrl+V as a control character and Ctrl+C as an interrupt, so they get
// their own paste keys, and no synthetic copy is ever typed into them: xterm and rxvt paste the
// PRIMARY selection on Shift+Insert, the others the clipboard on Ctrl+Shift+V.
struct PasteKeys {
    enum class Chord { CtrlV, CtrlShiftV, ShiftInsert };

    Chord chord = Chord::CtrlV;
    bool isTerminal = false;
    // The keys paste the PRIMARY selection, which must then hold the text as well.
    bool pastesPrimary = false;

    // From WM_CLASS (instance and class name); matched without regard to case.
    static PasteKeys forWindowClass(const QString &instance, const QString &className);
    // "Ctrl+V", "Ctrl+Shift+V", "Shift+Insert".
    QString text() const;
};
