/*
 * Prepares a save dialog and suspends until it is answered, holding the dialog in the coroutine's
 * frame throughout the wait.
 */
#include "companybundlepicker.h"

#include "opendialog.h"

#include <QDir>

QCoro::Task<std::optional<QString>> CompanyBundlePicker::pick(QPointer<QWindow> owner, QString proposedName)
{
    const OpenDialog::Owned dialog
        = OpenDialog::make(QStringLiteral("Export Company Bundle"), QStringLiteral("Export"), owner);
    dialog->setAcceptMode(QFileDialog::AcceptSave);
    // AnyFile accepts a name that does not exist yet, as a new export needs.
    dialog->setFileMode(QFileDialog::AnyFile);
    dialog->setNameFilter(QStringLiteral("Velnora bundle (*.velnora)"));
    dialog->setDefaultSuffix(QStringLiteral("velnora"));
    dialog->setDirectory(QDir::homePath());
    dialog->selectFile(proposedName);
    co_return co_await OpenDialog::chosenPath(dialog.get());
}
