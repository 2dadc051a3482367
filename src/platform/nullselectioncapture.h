#pragma once

#include "selectioncapture.h"

// Where there is no X11 display: nothing is read and nothing is pasted; the clipboard's text is
// whatever Qt reads of it.
class NullSelectionCapture : public SelectionCapture {
    Q_OBJECT
public:
    using SelectionCapture::SelectionCapture;

    QFuture<Reading> selectedTextViaAccessibility() override;
    Copy selectedTextViaCopy(quint32 window) override;
    quint32 activeWindow() override;
    QFuture<bool> pasteAtCursor(quint32 window, const QString &text) override;
    QFuture<std::optional<QString>> clipboardText() override;
};
