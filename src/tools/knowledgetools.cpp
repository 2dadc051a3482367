/*
 * Runs the three knowledge base queries: each coroutine reads the call's arguments, copies the
 * list of sources from the store and awaits the worker that searches, reads or lists. The checks
 * run in a fixed order, first the store, then a required argument, then the sources, so a call
 * with several problems reports the first of them.
 */
#include "knowledgetools.h"

#include "knowledgestore.h"
#include "toolarguments.h"

namespace {

const QString noStore = QStringLiteral("Error: no knowledge base available");
const QString noBase = QStringLiteral("Error: no knowledge base");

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
    // The index is asked for before the coroutine suspends, and the QPointer is not read again
    // after the wait, when the store may already be gone.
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
    // A line that is absent or not a whole number stays nullopt and does not fail the call; its
    // range is not checked here.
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
