/*
 * Builds the open dialog and turns its finished signal into an awaitable path; callers configure
 * the dialog between the two steps.
 */
#include "opendialog.h"

#include <QCoroSignal>
#include <chrono>

OpenDialog::Owned OpenDialog::make(const QString &title, const QString &acceptLabel, const QPointer<QWindow> &owner)
{
    Owned dialog = PanelDialog::fileDialog(owner);
    dialog->setWindowTitle(title);
    dialog->setLabelText(QFileDialog::Accept, acceptLabel);
    dialog->setAcceptMode(QFileDialog::AcceptOpen);
    return dialog;
}

QCoro::Task<std::optional<QString>> OpenDialog::chosenPath(QFileDialog *dialog)
{
    // Listen before showing, so no answer can slip past.
    auto finished = qCoro(dialog, &QDialog::finished, std::chrono::milliseconds(-1));
    dialog->open();
    const std::optional<int> response = co_await finished;
    // A wait that ends without a result counts as a cancel.
    if (!response || *response != QDialog::Accepted)
        co_return std::nullopt;
    // An accepted dialog can still yield no path, so callers never receive an empty string as a
    // choice.
    const QStringList chosen = dialog->selectedFiles();
    if (chosen.isEmpty() || chosen.constFirst().isEmpty())
        co_return std::nullopt;
    co_return chosen.constFirst();
}
