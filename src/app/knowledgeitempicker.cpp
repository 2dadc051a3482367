/*
 * Sets up the shared open dialog for one folder or one existing ZIP file and passes its answer on
 * to the caller.
 */
#include "knowledgeitempicker.h"

#include "opendialog.h"

QCoro::Task<std::optional<QString>> KnowledgeItemPicker::pick(KnowledgeStore::Pick kind, QPointer<QWindow> owner)
{
    const bool folder = kind == KnowledgeStore::Pick::Folder;
    const OpenDialog::Owned dialog
        = OpenDialog::make(folder ? QStringLiteral("Choose a folder to use as a knowledge base")
                                  : QStringLiteral("Choose a ZIP archive to use as a knowledge base"),
                           QStringLiteral("Add"), owner);
    if (folder) {
        dialog->setFileMode(QFileDialog::Directory);
        dialog->setOption(QFileDialog::ShowDirsOnly);
    } else {
        dialog->setFileMode(QFileDialog::ExistingFile);
        dialog->setNameFilter(QStringLiteral("ZIP archives (*.zip *.ZIP)"));
    }
    // The coroutine owns the dialog, so it has to wait here: returning the inner task directly
    // would destroy the dialog before an answer came.
    co_return co_await OpenDialog::chosenPath(dialog.get());
}
