#include "paneldialog.h"

#include <QFileDialog>

void PanelDialog::DeleteLater::operator()(QObject *object) const
{
    object->deleteLater();
}

PanelDialog::FileDialog PanelDialog::fileDialog(const QPointer<QWindow> &owner)
{
    FileDialog dialog(new QFileDialog);
    if (!owner)
        return dialog;
    dialog->setWindowFlag(Qt::WindowStaysOnTopHint);
    // The panel is a window of Qt Quick, not a widget: the transient parent is set on the dialog's
    // own window, which native dialogs take as their parent too.
    dialog->winId();
    if (QWindow *window = dialog->windowHandle())
        window->setTransientParent(owner);
    return dialog;
}
