#pragma once

#include "searchindex.h"

#include <QList>
#include <QString>
#include <optional>

// What kb_list answers the model: the bases, or one folder's entries a line each, folders with a
// trailing "/".

// With several sources and no path, the bases; otherwise the folder the path names in the base
// whose name it starts with, or in the first base.
QString kbList(const std::optional<QString> &path, const QList<SearchIndex::Source> &sources);

// The folder's files of indexed types and its folders but the skipped ones, without hidden
// entries, in code-point order of their names. Refuses folders that lead out of `root`, also
// through a symbolic link, and leaves out links that do.
QString listKnowledgeFolder(const QString &root, const QString &name, const std::optional<QString> &subpath);
