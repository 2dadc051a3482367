/*
 * Holds one process-wide rendering function behind a mutex and feeds it the plain messages of a
 * chat, so registering and warming may happen on different threads.
 */
#include "renderwarmup.h"

#include "chatthread.h"

#include <QMutex>
#include <memory>

namespace {

QMutex hookMutex;
std::shared_ptr<const std::function<void(const QString &)>> hook;

}  // namespace

void setRenderWarmUp(std::function<void(const QString &markdown)> render)
{
    QMutexLocker lock(&hookMutex);
    if (render)
        hook = std::make_shared<const std::function<void(const QString &)>>(std::move(render));
    else
        hook.reset();
}

void warmRenderCache(const ChatThread &thread)
{
    // The copied pointer keeps the function alive after unlocking, so rendering neither blocks
    // setRenderWarmUp() nor breaks when the hook is replaced.
    std::shared_ptr<const std::function<void(const QString &)>> render;
    {
        QMutexLocker lock(&hookMutex);
        render = hook;
    }
    if (!render)
        return;
    for (const StoredMessage &message : thread.messages) {
        if (message.toolCalls.isEmpty() && message.toolResults.isEmpty() && !message.content.isEmpty())
            (*render)(message.content);
    }
}
