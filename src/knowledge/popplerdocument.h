#pragma once

#include <QString>
#include <functional>
#include <poppler-qt6.h>

// One PDF opened with Poppler, handed to `use` while the process-wide Poppler lock is held
// (Poppler keeps state that documents on several threads at once can race on). False, without
// calling `use`, when the file is no PDF or is locked with a password.
namespace PopplerDocument {
bool use(const QString &path, const std::function<void(Poppler::Document &document)> &use);
}  // namespace PopplerDocument
