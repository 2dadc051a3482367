// A knowledge base as the user keeps it: how long the GUI thread is held up at most while a base
// of about 10k files is added and first indexed and a question is asked meanwhile (a 60 Hz frame
// is 16.7 ms), how long the question's index lookups wait, and how long after a file is written
// the first search finds it, over 20 edits. The store, its watcher and its
// index are the application's own, over a generated corpus in a temporary folder.
#include "knowledgestore.h"
#include "searchcorpus.h"

#include <QCoroTask>
#include <QDirIterator>
#include <QElapsedTimer>
#include <QFile>
#include <QGuiApplication>
#include <QRandomGenerator>
#include <QTemporaryDir>
#include <QThreadPool>
#include <QTimer>
#include <algorithm>
#include <atomic>
#include <cstdio>
#include <mutex>
#include <thread>

namespace {

QString loadAverage()
{
    QFile file(QStringLiteral("/proc/loadavg"));
    const QString load
        = file.open(QIODevice::ReadOnly) ? QString::fromLatin1(file.readAll()).section(' ', 0, 2) : QString();
    return QStringLiteral("%1 (%2 CPUs)").arg(load).arg(std::thread::hardware_concurrency());
}

// Runs the event loop until `done` holds, looking every millisecond.
bool waitFor(const std::function<bool()> &done, int timeoutMs)
{
    QElapsedTimer timer;
    timer.start();
    while (!done()) {
        if (timer.elapsed() > timeoutMs)
            return false;
        QCoreApplication::processEvents(QEventLoop::AllEvents, 1);
        std::this_thread::sleep_for(std::chrono::microseconds(200));
    }
    return true;
}

// The longest gap between the ticks of a 1 ms timer on the GUI thread, less the interval.
class StallMeter {
public:
    StallMeter()
    {
        m_timer.setTimerType(Qt::PreciseTimer);
        m_timer.setInterval(1);
        QObject::connect(&m_timer, &QTimer::timeout, [this] {
            const qint64 now = m_clock.nsecsElapsed();
            m_longest = std::max(m_longest, now - m_last);
            m_last = now;
        });
    }
    void start()
    {
        m_clock.start();
        m_last = 0;
        m_longest = 0;
        m_timer.start();
    }
    double stop()
    {
        m_timer.stop();
        return std::max(0.0, double(m_longest) / 1e6 - 1.0);
    }

private:
    QTimer m_timer;
    QElapsedTimer m_clock;
    qint64 m_last = 0;
    qint64 m_longest = 0;
};

QStringList markdownFiles(const QString &root)
{
    QStringList files;
    QDirIterator it(root, {QStringLiteral("*.md")}, QDir::Files, QDirIterator::Subdirectories);
    while (it.hasNext())
        files.append(it.next());
    files.sort();
    return files;
}

double percentile(QList<double> values, double share)
{
    std::sort(values.begin(), values.end());
    return values.isEmpty() ? 0 : values.at(qMin(values.size() - 1, qsizetype(share * double(values.size()))));
}

}  // namespace

int main(int argc, char **argv)
{
    QGuiApplication app(argc, argv);
    QTemporaryDir work;
    const QString root = work.filePath(QStringLiteral("Notes"));
    std::printf("generating about 10k files…\n");
    std::fflush(stdout);
    const SearchCorpus::Summary summary = SearchCorpus::generate(root, 10000);
    std::printf("generated %d Markdown notes, %d code files, %d PDF files, %.1f MB\n", summary.markdown, summary.code,
                summary.pdf, double(summary.bytes) / 1e6);
    std::printf("load average before: %s\n", qPrintable(loadAverage()));

    KnowledgeStore::Environment environment;
    environment.directory = work.filePath(QStringLiteral("knowledge"));
    environment.index = std::make_shared<SearchIndex>(work.filePath(QStringLiteral("knowledge/search.sqlite")));
    KnowledgeStore store(environment);

    // The first indexing, from the choice of the folder to the last file written.
    StallMeter stalls;
    stalls.start();
    QElapsedTimer clock;
    clock.start();
    bool sawProgress = false;
    QObject::connect(&store, &KnowledgeStore::indexStatusChanged,
                     [&] { sawProgress |= store.indexStatus().has_value(); });
    // A question asked meanwhile, again and again: what the answer run looks up in the index as a
    // question starts (the rare words, the inlined files) and the search the model then calls, on
    // the thread pool as the application runs them. Each lookup's wait for the index is timed.
    std::atomic<bool> asking{true};
    std::atomic<qint64> longestLookupNs{0};
    std::atomic<qint64> longestSearchNs{0};
    std::atomic<int> lookups{0};
    std::mutex sourcesLock;
    QList<SearchIndex::Source> askedSources;
    QObject::connect(&store, &KnowledgeStore::basesChanged, [&] {
        const std::lock_guard guard(sourcesLock);
        askedSources = store.searchSources();
    });
    QThreadPool askers;
    askers.setMaxThreadCount(1);
    askers.start([&] {
        while (asking) {
            QList<SearchIndex::Source> sources;
            {
                const std::lock_guard guard(sourcesLock);
                sources = askedSources;
            }
            if (!sources.isEmpty()) {
                QElapsedTimer lookup;
                lookup.start();
                store.searchIndex().rareTerms(QStringLiteral("What did the quarterly reconciliation conclude?"),
                                              sources, 3);
                store.searchIndex().resolveFile(QStringLiteral("README.md"), sources);
                longestLookupNs = std::max<qint64>(longestLookupNs, lookup.nsecsElapsed());
                lookup.restart();
                store.searchIndex().search(QStringLiteral("zqxnothing"), sources, 8, 2);
                longestSearchNs = std::max<qint64>(longestSearchNs, lookup.nsecsElapsed());
                ++lookups;
            }
            std::this_thread::sleep_for(std::chrono::milliseconds(50));
        }
    });
    const std::optional<KnowledgeBase> base = QCoro::waitFor(store.addFolder(root));
    if (!base) {
        std::fprintf(stderr, "the folder could not be added\n");
        return 1;
    }
    const int counted = base->fileCount;
    // Indexing is over once a synchronisation has reported and the status is back to none.
    if (!waitFor([&] { return sawProgress && !store.indexStatus(); }, 30 * 60 * 1000)) {
        std::fprintf(stderr, "the first indexing did not end\n");
        return 1;
    }
    const double seconds = double(clock.elapsed()) / 1000.0;
    const double stall = stalls.stop();
    std::printf("first indexing: %d files counted, %d indexed, %.1f s\n", counted, store.bases().constFirst().fileCount,
                seconds);
    asking = false;
    askers.waitForDone();
    std::printf("longest GUI-thread stall while indexing: %.2f ms (a frame at 60 Hz: 16.7 ms)\n", stall);
    std::printf("a question asked %d times meanwhile, off the GUI thread: its lookups (rare words, an inlined file) "
                "took at most %.1f ms, a search of a word no note holds at most %.1f ms\n",
                lookups.load(), double(longestLookupNs.load()) / 1e6, double(longestSearchNs.load()) / 1e6);
    std::fflush(stdout);

    // 20 edits, each after a quiet spell longer than the watcher's latency.
    const QStringList files = markdownFiles(root);
    QRandomGenerator random(25);
    QList<double> latencies;
    for (int edit = 0; edit < 20; ++edit) {
        waitFor([] { return false; }, 2500);
        const QString file = files.at(random.bounded(int(files.size())));
        const QString word = QStringLiteral("zqxedit%1marker").arg(QChar(QLatin1Char('a' + edit)));
        QFile note(file);
        if (!note.open(QIODevice::Append))
            return 1;
        note.write(QStringLiteral("\nA line with %1 in it.\n").arg(word).toUtf8());
        note.close();
        clock.restart();
        const bool found
            = waitFor([&] { return !store.searchIndex().search(word, store.searchSources(), 8, 2).isEmpty(); }, 60000);
        const double ms = double(clock.nsecsElapsed()) / 1e6;
        if (!found) {
            std::fprintf(stderr, "edit %d was not found within a minute\n", edit + 1);
            return 1;
        }
        latencies.append(ms);
    }
    std::printf("write to first finding search, ms: median %.1f, p90 %.1f, max %.1f (20 edits)\n",
                percentile(latencies, 0.5), percentile(latencies, 0.9), percentile(latencies, 1.0));
    std::printf("load average after: %s\n", qPrintable(loadAverage()));
    return 0;
}
