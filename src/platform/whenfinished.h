#pragma once

#include <QFuture>
#include <QFutureWatcher>
#include <QObject>

#include <type_traits>
#include <utility>

// Runs `then` with a future's result on the thread of `context`: at once when the future has
// finished already, else when it finishes, unless `context` is gone by then. (QFuture::then with
// a context object is not used: Qt 6.4 crashes in it when a continuation starts another.)
template <typename T, typename Then>
void whenFinished(QFuture<T> future, QObject *context, Then then)
{
    const auto deliver = [](const QFuture<T> &done, Then &run) {
        if constexpr (std::is_void_v<T>)
            run();
        else
            run(done.result());
    };
    if (future.isFinished()) {
        deliver(future, then);
        return;
    }
    auto *watcher = new QFutureWatcher<T>(context);
    QObject::connect(watcher, &QFutureWatcherBase::finished, context,
                     [watcher, deliver, then = std::move(then)]() mutable {
                         watcher->deleteLater();
                         deliver(watcher->future(), then);
                     });
    watcher->setFuture(future);
}
