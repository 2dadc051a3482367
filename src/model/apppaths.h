#pragma once

#include <QString>
#include <QUuid>

// Where Velnora keeps its files: $XDG_DATA_HOME/Velnora (~/.local/share/Velnora), mode 0700.
// Each location is computed once per process; folders are created on first use.
namespace AppPaths {
QString root();
QString threads();
QString attachments();
QString companySkills();
QString memoriesFile();
QString customToolsFile();
QString threadIndexFile();
// Makes a folder and its missing parents; the root, when it is among them, mode 0700.
bool ensureFolder(const QString &path);
// The root followed by `name`, created with intermediate folders.
QString subdirectory(const QString &name);
// The file of one chat: the UUID's upper-case canonical text followed by ".json".
QString threadFile(const QUuid &id);
}  // namespace AppPaths
