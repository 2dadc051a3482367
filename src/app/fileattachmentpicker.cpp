#include "fileattachmentpicker.h"

#include "opendialog.h"

#include <QFileInfo>
#include <QMimeDatabase>
#include <QSet>

namespace {

const QString textRoot = QStringLiteral("text/plain");

}  // namespace

const QStringList &FileAttachmentPicker::namePatterns()
{
    static const QStringList patterns = [] {
        QSet<QString> set;
        const QMimeDatabase db;
        // Linux has no type hierarchy for files; the MIME database's sub-class relation is the
        // nearest thing, and source code, JSON, XML, HTML, RTF and CSV all derive from plain text.
        for (const QMimeType &type : db.allMimeTypes()) {
            if (type.inherits(textRoot)) {
                for (const QString &glob : type.globPatterns())
                    set.insert(glob);
            }
        }
        set.insert(QStringLiteral("*.pdf"));
        // Only the extensions that load() treats as images; others (.tif, .jpe) would be read as text.
        for (const QString &extension : FileAttachment::imageExtensions())
            set.insert(QStringLiteral("*.") + extension);
        QStringList list(set.begin(), set.end());
        list.sort();
        return list;
    }();
    return patterns;
}

bool FileAttachmentPicker::isAllowed(const QString &path)
{
    const QFileInfo info(path);
    const QString extension = info.suffix().toLower();
    if (extension == QLatin1String("pdf") || FileAttachment::imageExtensions().contains(extension))
        return true;
    const QMimeDatabase db;
    for (const QMimeType &type : db.mimeTypesForFileName(info.fileName())) {
        if (type.inherits(textRoot))
            return true;
    }
    return db.mimeTypeForFile(info, QMimeDatabase::MatchContent).inherits(textRoot);
}

QCoro::Task<FileAttachment::LoadResult> FileAttachmentPicker::pickFile(QPointer<QWindow> owner)
{
    const OpenDialog::Owned dialog
        = OpenDialog::make(QStringLiteral("Choose a file to attach"), QStringLiteral("Attach"), owner);
    dialog->setFileMode(QFileDialog::ExistingFile);  // one file, never a folder
    dialog->setOption(QFileDialog::HideNameFilterDetails);
    dialog->setNameFilter(QStringLiteral("Supported files (%1)").arg(namePatterns().join(QLatin1Char(' '))));
    const std::optional<QString> chosen = co_await OpenDialog::chosenPath(dialog.get());
    if (!chosen)
        co_return FileAttachment::LoadResult{};
    const QString path = *chosen;
    if (!isAllowed(path)) {
        co_return FileAttachment::LoadResult{
            std::nullopt,
            QStringLiteral("“%1” is not a kind of file that can be attached.").arg(QFileInfo(path).fileName())};
    }
    co_return co_await FileAttachment::loadInBackground(path);
}
