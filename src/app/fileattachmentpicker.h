#pragma once

#include "fileattachment.h"

#include <QCoroTask>
#include <QPointer>
#include <QString>
#include <QStringList>
#include <QWindow>

// The open dialog behind the attach button.
class FileAttachmentPicker {
public:
    // Shows a non-modal open dialog for one file above `owner` (the panel) and loads the chosen
    // file off the GUI thread. Cancelling gives no attachment and no refusal. Call on the GUI
    // thread of a QApplication.
    static QCoro::Task<FileAttachment::LoadResult> pickFile(QPointer<QWindow> owner);

    // The file name patterns the dialog offers: plain text and everything the MIME database
    // derives from it (source code, JSON, XML, HTML, RTF, CSV), PDF, and the image extensions.
    static const QStringList &namePatterns();
    // Whether a file is one of those kinds, judged by its name and, failing that, its content.
    // A name typed into the dialog bypasses its filter, so the choice is checked again.
    static bool isAllowed(const QString &path);
};
