#pragma once

#include "searchindex.h"

#include <QCoroTask>
#include <QList>
#include <QString>
#include <optional>

// The work of the knowledge tools kb_search, kb_read_file and kb_list over plain values, run on
// the thread pool so that the GUI thread stays free. Every result is text; nothing throws.
// `index` must outlive the task.
QCoro::Task<QString> kbSearchAsync(QString query, std::optional<QString> filePattern,
                                   QList<SearchIndex::Source> sources, const SearchIndex &index);
QCoro::Task<QString> kbReadFileAsync(QString path, std::optional<qint64> line, QList<SearchIndex::Source> sources,
                                     const SearchIndex &index);
QCoro::Task<QString> kbListAsync(std::optional<QString> path, QList<SearchIndex::Source> sources);
