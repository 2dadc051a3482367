/*
 * Runs each pull as a detached coroutine, follow(), whose entry in m_running is both its progress
 * record and the mark that the tag is busy. pull() makes the entry, report() updates it from the
 * stream, and end() removes it and keeps a failure message in m_failed. A finished download keeps
 * its entry through the model-list check, so anyRunning covers that step too.
 */
#include "localmodelpulls.h"

#include "localmodelformat.h"
#include "ollamaservice.h"
#include "streamerror.h"

#include <QCoroTask>

namespace {

constexpr qint64 kSpeedWindowMs = 1000;

}  // namespace

LocalModelPulls::LocalModelPulls(SettingsStore &store, QObject *parent) : QObject(parent), m_store(&store) {}

void LocalModelPulls::pull(const QString &tag)
{
    if (tag.isEmpty() || m_running.contains(tag))
        return;
    m_failed.remove(tag);
    // Read before the insert, so anyRunningChanged marks just the step from no pulls to one.
    const bool first = m_running.isEmpty();
    m_running.insert(tag, Transfer{});
    changedLater();
    if (first)
        Q_EMIT anyRunningChanged();
    // Detached: it ends the entry itself.
    auto task = follow(tag);
    Q_UNUSED(task);
}

double LocalModelPulls::progress(const QString &tag) const
{
    const auto it = m_running.constFind(tag);
    return it == m_running.cend() ? -1 : it->fraction;
}

QString LocalModelPulls::transferText(const QString &tag) const
{
    const auto it = m_running.constFind(tag);
    if (it == m_running.cend() || it->total <= 0)
        return {};
    return LocalModelFormat::transfer(it->completed, it->total, it->bytesPerSecond);
}

std::optional<QString> LocalModelPulls::failure(const QString &tag) const
{
    const auto it = m_failed.constFind(tag);
    if (it == m_failed.cend())
        return std::nullopt;
    return *it;
}

std::optional<QString> LocalModelPulls::installedName(const QStringList &listed, const QString &tag)
{
    if (listed.contains(tag))
        return tag;
    // The colon keeps relatives apart: "llama3" matches "llama3:latest" but not "llama3.1:8b". An
    // exact name wins wherever it stands in the list; otherwise the first match does.
    const QString prefix = tag + QLatin1Char(':');
    for (const QString &name : listed) {
        if (name.size() > prefix.size() && name.startsWith(prefix))
            return name;
    }
    return std::nullopt;
}

QString LocalModelPulls::unregisteredText()
{
    return QStringLiteral("Downloaded but didn't register \u2014 this model may need a specific quant tag (e.g. "
                          ":Q4_K_M). Retry or pick another.");
}

// The tag is taken by value because the coroutine outlives the caller's string.
QCoro::Task<void> LocalModelPulls::follow(QString tag)
{
    QPointer<LocalModelPulls> self(this);
    // Read once, so the list asked for at the end comes from the server that did the pull, even if
    // the setting changes meanwhile.
    const QString baseURL = m_store ? m_store->ollamaBaseURL() : QString();
    channel::Receiver<OllamaPullProgress> stream = OllamaService::pull(tag, baseURL, m_limits);
    std::optional<QString> failure;
    try {
        for (;;) {
            const std::optional<OllamaPullProgress> progress = co_await stream.next();
            // The object can be destroyed during any wait, so self is tested after each co_await
            // before a member is touched.
            if (!self)
                co_return;
            if (!progress)
                break;
            report(tag, *progress);
        }
    } catch (...) {
        // Fills a local only, as the object may already be gone here; the test below decides
        // whether end() may run.
        failure = QStringLiteral("Download failed: ") + StreamError::describe(std::current_exception());
    }
    if (!self)
        co_return;
    if (failure) {
        end(tag, failure);
        co_return;
    }

    // Judged from a list asked after the end, and stored under the name the server lists.
    const QStringList listed = co_await OllamaService::listModels(baseURL);
    if (!self)
        co_return;
    const std::optional<QString> name = installedName(listed, tag);
    if (QPointer<SettingsStore> store = m_store)
        co_await store->refreshOllamaModels();
    if (!self)
        co_return;
    // m_store is tested again because the store may have gone during the refresh. With no matching
    // name the active model stays as it was.
    if (name && m_store)
        m_store->setOllamaModel(*name);
    end(tag, name ? std::nullopt : std::optional<QString>(unregisteredText()));
}

void LocalModelPulls::report(const QString &tag, const OllamaPullProgress &progress)
{
    const auto it = m_running.find(tag);
    if (it == m_running.end())
        return;
    Transfer &transfer = *it;
    // A new entry has a total of 0, so its first report with a size comes through here too.
    if (progress.total != transfer.total) {
        // Another part of the download: its speed is measured afresh.
        transfer.window.invalidate();
        transfer.bytesPerSecond = -1;
    }
    transfer.fraction = progress.fraction;
    transfer.completed = progress.completed;
    transfer.total = progress.total;
    if (progress.total > 0) {
        if (!transfer.window.isValid()) {
            transfer.window.start();
            transfer.windowStartBytes = progress.completed;
        } else if (const qint64 elapsed = transfer.window.elapsed(); elapsed >= kSpeedWindowMs) {
            // 50,000,000 bytes in 1,250 ms give 40,000,000 bytes per second. The floor of 0
            // matters because a negative speed stands for unknown, as it does until the first
            // window is full.
            transfer.bytesPerSecond
                = std::max<double>(0, double(progress.completed - transfer.windowStartBytes) * 1000 / double(elapsed));
            transfer.window.restart();
            transfer.windowStartBytes = progress.completed;
        }
    }
    changedLater();
}

void LocalModelPulls::end(const QString &tag, std::optional<QString> failure)
{
    // Removed before the signals go out, so a listener to the last pull's pullEnded, such as
    // LeftoverCleanup::scan(), already finds anyRunning() false.
    m_running.remove(tag);
    if (failure)
        m_failed.insert(tag, *failure);
    changedLater();
    if (m_running.isEmpty())
        Q_EMIT anyRunningChanged();
    Q_EMIT pullEnded(tag);
}

void LocalModelPulls::changedLater()
{
    if (m_changePending)
        return;
    m_changePending = true;
    QMetaObject::invokeMethod(
        this,
        [this] {
            // Cleared before the signal, so a change made by a listener queues another one instead
            // of being lost. With this object as context, a queued call is dropped if the object
            // is destroyed first.
            m_changePending = false;
            Q_EMIT changed();
        },
        Qt::QueuedConnection);
}
