#pragma once

#include "chatsearch.h"

#include <QFuture>
#include <QList>
#include <QString>
#include <QThreadPool>

#include <memory>
#include <mutex>

// Runs chat searches off the GUI thread, one at a time, over one ChatSearch whose cache lives
// as long as the service. The process shares one; its cache outlives every switcher.
class ChatSearchService {
public:
    // `threadsFolder`: see ChatSearch.
    explicit ChatSearchService(QString threadsFolder);
    ~ChatSearchService();

    // The one over the application's threads folder, made on first use.
    static ChatSearchService &shared();

    // Searches once every search asked for before it has run. `isWanted` is asked on the worker. A search whose
    // `isWanted()` is false when its turn comes (a newer query replaced it) is skipped and gives no matches.
    QFuture<QList<ChatSearch::Match>> search(QString query, QList<ThreadIndexEntry> entries,
                                             std::function<bool()> isWanted = {});

private:
    QThreadPool m_worker;  // one thread: the searches' order
    // Also held by each search: QFuture::waitForFinished() may run a search that has not started
    // on the waiting thread.
    std::shared_ptr<std::mutex> m_lock = std::make_shared<std::mutex>();
    std::unique_ptr<ChatSearch> m_search;
};
