#pragma once

#include <QByteArray>
#include <QList>
#include <QString>

#include <optional>
#include <utility>

class QMimeData;

// What a selection held before we borrowed it, in every form that can be put back: its text and
// each of its other formats by MIME type (images, rich text, file lists). The transfer protocol's
// own targets and X11's legacy names carry nothing of their own and are left out.
struct ClipboardSnapshot {
    bool hadOwner = false;
    std::optional<QString> text;
    QList<std::pair<QString, QByteArray>> formats;

    // The X11 names under which owners offer plain text; the text is kept once, as text.
    static bool isTextTarget(const QByteArray &target);
    // Whether a target other than text is kept: MIME types only.
    static bool keepsTarget(const QByteArray &target);

    // The same contents to hand to the clipboard; none for a selection that had no owner.
    QMimeData *toMimeData() const;
};
