/*
 * Wraps the synchronous search, read and list functions in coroutines. Each wrapper copies its
 * arguments into a lambda, which inBackground runs on Qt's thread pool and awaits, so the worker
 * shares nothing with the caller but the index.
 */
#include "knowledgetoolwork.h"

#include "knowledgefilereader.h"
#include "knowledgefolderlist.h"
#include "knowledgesearchtext.h"

#include <QCoroFuture>
#include <QtConcurrent>

namespace {

// The work is moved into the pool's task, so what it captured lives until it has run.
template <typename Work>
QCoro::Task<QString> inBackground(Work work)
{
    QFuture<QString> future = QtConcurrent::run(std::move(work));
    co_return co_await future;
}

}  // namespace

QCoro::Task<QString> kbSearchAsync(QString query, std::optional<QString> filePattern,
                                   QList<SearchIndex::Source> sources, const SearchIndex &index)
{
    // Capturing the pointer by value hands over the address alone; the index itself is not copied.
    const SearchIndex *searched = &index;
    const auto work
        = [query, filePattern, sources, searched] { return kbSearch(*searched, query, filePattern, sources); };
    co_return co_await inBackground(work);
}

QCoro::Task<QString> kbReadFileAsync(QString path, std::optional<qint64> line, QList<SearchIndex::Source> sources,
                                     const SearchIndex &index)
{
    const SearchIndex *resolver = &index;
    const auto work = [path, line, sources, resolver] { return kbReadFile(*resolver, path, line, sources); };
    co_return co_await inBackground(work);
}

QCoro::Task<QString> kbListAsync(std::optional<QString> path, QList<SearchIndex::Source> sources)
{
    const auto work = [path, sources] { return kbList(path, sources); };
    co_return co_await inBackground(work);
}
