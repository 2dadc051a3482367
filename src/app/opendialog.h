#pragma once

#include <QCoroTask>
#include <QFileDialog>
#include <QString>

#include <memory>
#include <optional>

// What the desktop's open dialogs share: one dialog, shown without blocking, and the one path
// chosen in it.
namespace OpenDialog {

struct DeleteLater {
    void operator()(QObject *object) const
    {
        object->deleteLater();
    }
};
using Owned = std::unique_ptr<QFileDialog, DeleteLater>;

// A dialog for opening, with this title and accept label; the caller sets what it offers.
Owned make(const QString &title, const QString &acceptLabel);
// Shows the dialog and waits for its answer: the first chosen path, or none when cancelled.
// Call on the GUI thread of a QApplication; `dialog` must outlive the wait.
QCoro::Task<std::optional<QString>> chosenPath(QFileDialog *dialog);

}  // namespace OpenDialog
