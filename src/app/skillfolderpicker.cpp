/*
 * Sets up an open dialog for a single directory, then suspends until a path is chosen or the
 * dialog is cancelled.
 */
#include "skillfolderpicker.h"

#include "opendialog.h"

QCoro::Task<std::optional<QString>> SkillFolderPicker::pick(QPointer<QWindow> owner)
{
    const OpenDialog::Owned dialog = OpenDialog::make(QStringLiteral("Choose a folder containing skill files"),
                                                      QStringLiteral("Add Skill Folder"), owner);
    dialog->setFileMode(QFileDialog::Directory);
    dialog->setOption(QFileDialog::ShowDirsOnly);
    // dialog lives in the coroutine's frame, so the raw pointer stays valid throughout the wait.
    co_return co_await OpenDialog::chosenPath(dialog.get());
}
