/*
 * Sorts selection targets into those kept and those left out, and turns a snapshot back into
 * clipboard data.
 */
#include "clipboardsnapshot.h"

#include <QMimeData>

bool ClipboardSnapshot::isTextTarget(const QByteArray &target)
{
    return target == "UTF8_STRING" || target == "STRING" || target == "TEXT" || target == "COMPOUND_TEXT"
        || target == "text/plain" || target.startsWith("text/plain;");
}

bool ClipboardSnapshot::keepsTarget(const QByteArray &target)
{
    if (isTextTarget(target))
        return false;
    // "type/subtype"; TARGETS, MULTIPLE, TIMESTAMP, SAVE_TARGETS and the like have no slash.
    const qsizetype slash = target.indexOf('/');
    // Both sides of the slash must be there: "image/png" passes, "image/" and "/png" do not.
    return slash > 0 && slash < target.size() - 1 && !target.contains(' ');
}

// The new object has no parent, so it belongs to the caller.
QMimeData *ClipboardSnapshot::toMimeData() const
{
    if (!hadOwner)
        return nullptr;
    auto *data = new QMimeData;
    if (text)
        data->setText(*text);
    for (const auto &[format, bytes] : formats)
        data->setData(format, bytes);
    return data;
}
