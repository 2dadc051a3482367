/*
 * Queues each chat search on a worker thread that belongs to the service and hands its matches
 * back as a future, asking just before the search whether it is still wanted.
 */
#include "chatsearchservice.h"

#include "apppaths.h"

#include <QtConcurrent>

ChatSearchService::ChatSearchService(QString threadsFolder)
    : m_search(std::make_unique<ChatSearch>(std::move(threadsFolder)))
{
    m_worker.setMaxThreadCount(1);
    m_worker.setExpiryTimeout(-1);
    m_worker.setObjectName(QStringLiteral("chat search"));
}

ChatSearchService::~ChatSearchService()
{
    // Queued searches hold a bare pointer to the ChatSearch, so they must end before it is
    // destroyed.
    m_worker.waitForDone();
}

ChatSearchService &ChatSearchService::shared()
{
    static ChatSearchService service(AppPaths::threads());
    return service;
}

QFuture<QList<ChatSearch::Match>> ChatSearchService::search(QString query, QList<ThreadIndexEntry> entries,
                                                            std::function<bool()> isWanted)
{
    ChatSearch *search = m_search.get();
    return QtConcurrent::run(
        &m_worker, [search, query = std::move(query), entries = std::move(entries), isWanted = std::move(isWanted)] {
            if (isWanted && !isWanted())
                return QList<ChatSearch::Match>();
            return search->search(query, entries);
        });
}
