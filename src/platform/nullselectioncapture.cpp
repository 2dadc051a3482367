/*
 * Answers at once, with already finished futures where a future is due, so callers can treat it
 * like a capture that found nothing. Only clipboardText() reads anything.
 */
#include "nullselectioncapture.h"

#include <QClipboard>
#include <QGuiApplication>

QFuture<SelectionCapture::Reading> NullSelectionCapture::selectedTextViaAccessibility()
{
    return QtFuture::makeReadyFuture(Reading{});
}

SelectionCapture::Copy NullSelectionCapture::selectedTextViaCopy(quint32)
{
    return {QtFuture::makeReadyFuture(quint32(0)), QtFuture::makeReadyFuture(QString())};
}

quint32 NullSelectionCapture::activeWindow()
{
    return 0;
}

QFuture<bool> NullSelectionCapture::pasteAtCursor(quint32, const QString &)
{
    return QtFuture::makeReadyFuture(false);
}

QFuture<std::optional<QString>> NullSelectionCapture::clipboardText()
{
    // Empty text becomes nullopt, so an empty clipboard and one without text look the same to the
    // caller.
    const QString text = QGuiApplication::clipboard()->text();
    return QtFuture::makeReadyFuture(text.isEmpty() ? std::nullopt : std::optional<QString>(text));
}
