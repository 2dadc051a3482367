#pragma once

#include <QPointer>
#include <QWindow>

#include <memory>

class QFileDialog;

// The open dialogs the panel asks the user through. Each belongs to the panel: it is the panel's
// transient and stays on top like it, so an always-on-top panel never covers its own dialog; the
// panel takes the keyboard back once the dialog has closed (FloatingPanel does that for every
// window of its own).
class PanelDialog {
public:
    struct DeleteLater {
        void operator()(QObject *object) const;
    };
    using FileDialog = std::unique_ptr<QFileDialog, DeleteLater>;

    // A file dialog above `owner`; a dialog of its own where there is no owner (any more).
    static FileDialog fileDialog(const QPointer<QWindow> &owner);
};
