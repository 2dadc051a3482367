// Tool dispatch: one tool call of the model to the runner, and the call's signature.

#include "commandbarviewmodel.h"

#include "tooldispatcher.h"
#include "toolresultcache.h"

QString CommandBarViewModel::toolCallSignature(const AIToolCall &call)
{
    return ToolResultCache::signature(call);
}

QCoro::Task<QString> CommandBarViewModel::executeTool(QString name, QString inputJSON)
{
    // Keep the runner alive for the call even if the view model goes meanwhile.
    const std::shared_ptr<ToolExecutor> tools = m_services.tools;
    co_return co_await tools->execute(std::move(name), std::move(inputJSON));
}

QCoro::Task<QString> CommandBarViewModel::executeOfferedTool(AIToolCall call, QSet<QString> offeredNames)
{
    // A model steered by a fetched page or a note must not reach a tool the user has not
    // switched on, such as the ERP writes or a user-defined tool that carries secrets.
    if (!offeredNames.contains(call.name))
        co_return ToolDispatcher::unknownToolText(call.name);
    co_return co_await executeTool(call.name, call.inputJSON);
}
