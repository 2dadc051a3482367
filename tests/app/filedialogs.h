#pragma once

#include <QString>

class QFileDialog;

// The desktop's file dialogs answered as a person would, for the tests that drive the panel.
namespace FileDialogs {

// The file dialog that shows within 10 s, once it is exposed; none when no dialog came.
QFileDialog *shown();
// Puts the path into the dialog's name field and confirms it; true once the dialog is gone.
bool answer(QFileDialog *dialog, const QString &path);

}  // namespace FileDialogs
