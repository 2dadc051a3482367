#pragma once

#include "knowledgestore.h"

#include <QCoroTask>
#include <QPointer>
#include <QString>
#include <QWindow>
#include <optional>

// The open dialogs behind the knowledge menu's "Add Folder…" and "Add ZIP Archive…".
class KnowledgeItemPicker {
public:
    // Shows a non-modal open dialog for one folder or one ZIP archive above `owner` (the panel);
    // the chosen path, or none when cancelled. Call on the GUI thread of a QApplication.
    static QCoro::Task<std::optional<QString>> pick(KnowledgeStore::Pick kind, QPointer<QWindow> owner);
};
