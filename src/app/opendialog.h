#pragma once

#include "paneldialog.h"

#include <QCoroTask>
#include <QFileDialog>
#include <QPointer>
#include <QString>
#include <QWindow>

#include <optional>

// What the desktop's open dialogs share: one dialog above the panel, shown without blocking, and
// the one path chosen in it.
namespace OpenDialog {

using Owned = PanelDialog::FileDialog;

// A dialog for opening above `owner`, with this title and accept label; the caller sets what it
// offers, and the accept mode when it saves instead.
Owned make(const QString &title, const QString &acceptLabel, const QPointer<QWindow> &owner);
// Shows the dialog and waits for its answer: the first chosen path, or none when cancelled.
// Call on the GUI thread of a QApplication; `dialog` must outlive the wait.
QCoro::Task<std::optional<QString>> chosenPath(QFileDialog *dialog);

}  // namespace OpenDialog
