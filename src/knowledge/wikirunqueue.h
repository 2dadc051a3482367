#pragma once

#include "canceltoken.h"

#include <QCoroTask>
#include <QHash>
#include <QList>
#include <QObject>
#include <QUuid>
#include <functional>
#include <utility>

// Runs the wiki builds and updates of each knowledge base one after another, in the order they
// were asked for, so that no page write of one meets the other's; runs of different bases go side
// by side. Each run is handed its base's token, cancelled when that base's runs are cancelled or
// the queue goes; a run waiting its turn then still starts, to end at once. Lives on the GUI thread.
class WikiRunQueue : public QObject {
    Q_OBJECT
public:
    using Run = std::function<QCoro::Task<>(CancelToken token)>;

    explicit WikiRunQueue(QObject *parent = nullptr);
    ~WikiRunQueue() override;

    void enqueue(const QUuid &base, Run run);
    // Cancels the base's running and waiting runs; runs queued later are not touched.
    void cancel(const QUuid &base);

private:
    struct Lane {
        QList<std::pair<Run, CancelToken>> waiting;
        CancelToken token;
        bool running = false;
    };

    QCoro::Task<> drain(QUuid base);

    QHash<QUuid, Lane> m_lanes;
};
