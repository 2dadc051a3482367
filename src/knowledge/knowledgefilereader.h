#pragma once

#include "searchindex.h"

#include <QList>
#include <QString>
#include <optional>

// What kb_read_file answers the model: a window of a file's numbered lines ("12| text"), or of a
// PDF's pages under "--- page N ---" markers. Grounding reads both forms back.

// Resolves the path the model gave over `sources`, then reads the window around `line`.
// Blocks; run it off the GUI thread.
QString kbReadFile(const SearchIndex &index, const QString &path, std::optional<qint64> line,
                   const QList<SearchIndex::Source> &sources);

// Up to 30 lines before `line` and about 8,192 characters in all, the first line always whole;
// a PDF from page `line` on, up to 8,192 characters. Refuses paths that lead out of `root`, also
// through a symbolic link. Of a text file longer than 2,000,000 bytes only that start is read.
QString readKnowledgeFile(const QString &root, const QString &path, std::optional<qint64> line);
