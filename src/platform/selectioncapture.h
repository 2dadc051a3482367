#pragma once

#include <QFuture>
#include <QObject>
#include <QString>

#include <memory>
#include <optional>

// The desktop's side of taking the text selected in the application in front and of pasting an
// answer back into it. On X11: the PRIMARY selection when that application owns it (a stale one
// of another window is not taken), then its focused text over the accessibility bus, then a
// synthetic Ctrl+C awaited on the clipboard's change of owner, after which the clipboard holds
// what it held before. Pasting types the keys the window's class takes. Every reading resolves
// within its own bound, whatever the other applications do, and never makes the GUI thread wait;
// sessions without X11 read nothing and paste nowhere. Lives on the GUI thread.
class SelectionCapture : public QObject {
    Q_OBJECT
public:
    enum class Source { None, Primary, Accessibility, Copy };
    Q_ENUM(Source)

    struct Reading {
        QString text;
        Source source = Source::None;
        // The window in front, where an answer is pasted later; 0 for none (or one of ours).
        quint32 window = 0;
        // Nothing was read, and a synthetic copy may be typed into that window.
        bool canCopy = false;
    };

    // What a synthetic copy does, in two steps: its keys have been typed (the window in front may
    // change from then on), with the X server's time after them for activating a window of ours
    // (0 where unknown); and the copied text has come, empty when nothing was copied in time.
    struct Copy {
        QFuture<quint32> typed;
        QFuture<QString> copied;
    };

    using QObject::QObject;
    // For this application's display: X11, or one that finds nothing.
    static std::unique_ptr<SelectionCapture> create();

    // The window in front and its selected text, without typing anything.
    virtual QFuture<Reading> selectedTextViaAccessibility() = 0;
    // Ctrl+C typed into `window` once the modifiers still held are let go.
    virtual Copy selectedTextViaCopy(quint32 window) = 0;
    // The window in front now; 0 for none or one of ours.
    virtual quint32 activeWindow() = 0;
    // Brings `window` back to the front and types its paste keys, so that it pastes the clipboard,
    // which holds `text` (and so does PRIMARY where the keys paste that). False when the window did
    // not come back in time, or is gone: nothing is typed then.
    virtual QFuture<bool> pasteAtCursor(quint32 window, const QString &text) = 0;
    // The clipboard's plain text; none when it has none or its owner did not answer in time.
    virtual QFuture<std::optional<QString>> clipboardText() = 0;
};
