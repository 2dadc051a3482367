#pragma once

#include <QCoroTask>
#include <QPointer>
#include <QString>
#include <QWindow>
#include <optional>

// The open dialog behind the Skills page's "Add Custom Folder…".
class SkillFolderPicker {
public:
    // Shows a non-modal open dialog for one folder above `owner`; its path, or none when cancelled.
    // Call on the GUI thread of a QApplication.
    static QCoro::Task<std::optional<QString>> pick(QPointer<QWindow> owner);
};
