#include "knowledgetools.h"

#include "knowledgefilereader.h"
#include "knowledgefolderlist.h"
#include "knowledgesearchtext.h"
#include "knowledgestore.h"
#include "toolarguments.h"

#include <QCoroFuture>
#include <QtConcurrent>

namespace {

const QString noStore = QStringLiteral("Error: no knowledge base available");
const QString noBase = QStringLiteral("Error: no knowledge base");

template <typename Work>
QCoro::Task<QString> inBackground(Work work)
{
    QFuture<QString> future = QtConcurrent::run(std::move(work));
    co_return co_await future;
}

}  // namespace

QCoro::Task<QString> kbSearchTool(QString inputJSON, QPointer<KnowledgeStore> knowledgeStore)
{
    if (!knowledgeStore)
        co_return noStore;
    const QJsonObject arguments = toolArguments(inputJSON);
    const std::optional<QString> query = stringArgument(arguments, QStringLiteral("query"));
    if (!query)
        co_return QStringLiteral("Error: missing 'query' parameter");
    const std::optional<QString> filePattern = stringArgument(arguments, QStringLiteral("file_pattern"));
    const QList<SearchIndex::Source> sources = knowledgeStore->searchSources();
    if (sources.isEmpty())
        co_return noBase;
    co_return co_await kbSearchAsync(*query, filePattern, sources, knowledgeStore->searchIndex());
}

QCoro::Task<QString> kbReadFileTool(QString inputJSON, QPointer<KnowledgeStore> knowledgeStore)
{
    if (!knowledgeStore)
        co_return noStore;
    const QJsonObject arguments = toolArguments(inputJSON);
    const std::optional<QString> path = stringArgument(arguments, QStringLiteral("path"));
    if (!path)
        co_return QStringLiteral("Error: missing 'path' parameter");
    const std::optional<qint64> line = integerArgument(arguments, QStringLiteral("line"));
    const QList<SearchIndex::Source> sources = knowledgeStore->searchSources();
    if (sources.isEmpty())
        co_return noBase;
    co_return co_await kbReadFileAsync(*path, line, sources, knowledgeStore->searchIndex());
}

QCoro::Task<QString> kbListTool(QString inputJSON, QPointer<KnowledgeStore> knowledgeStore)
{
    if (!knowledgeStore)
        co_return noStore;
    // Arguments that do not read list the top level.
    const std::optional<QString> path = stringArgument(toolArguments(inputJSON), QStringLiteral("path"));
    const QList<SearchIndex::Source> sources = knowledgeStore->searchSources();
    if (sources.isEmpty())
        co_return noBase;
    co_return co_await kbListAsync(path, sources);
}

QCoro::Task<QString> kbSearchAsync(QString query, std::optional<QString> filePattern,
                                   QList<SearchIndex::Source> sources, const SearchIndex &index)
{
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
