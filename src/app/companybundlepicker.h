#pragma once

#include <QCoroTask>
#include <QPointer>
#include <QString>
#include <QWindow>
#include <optional>

// The save dialog behind the company setup's "Export".
class CompanyBundlePicker {
public:
    // Shows a non-modal save dialog above `owner`, proposing `proposedName` in the home folder; the
    // chosen path, or none when cancelled. Call on the GUI thread of a QApplication.
    static QCoro::Task<std::optional<QString>> pick(QPointer<QWindow> owner, QString proposedName);
};
