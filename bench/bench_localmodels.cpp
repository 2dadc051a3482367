// The local-model setup under load, offscreen, over a real settings store.
//
// Pull flood: a local server on loopback (in a thread of its own) answers one pull with 5,000
// progress lines a second for 10 s, then "success"; the pane (OllamaSetupView) shows it. A
// zero-interval timer on the GUI thread records the longest turn of its event loop; at the end
// the suggested row must show its installed mark.
//
// Leftover scan: a model store of 200 manifests naming 1,800 blobs, and 200 orphan blobs, scanned
// through the pane's clean-up (on a worker thread) with a cold cache (the files' pages dropped
// first, with posix_fadvise) and a warm one; the time until the answer arrives and the GUI thread's longest turn
// meanwhile.
//
// Run: build-release/bench/bench_localmodels
#include "chatscreenbench.h"
#include "fakehttpserver.h"
#include "leftovercleanup.h"
#include "localmodelpulls.h"
#include "ollamamodelstore.h"
#include "pricingstore.h"
#include "quickitems.h"
#include "settingsstore.h"
#include "uitestsetup.h"
#include "userdefaults.h"

#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QGuiApplication>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QNetworkProxy>
#include <QQmlComponent>
#include <QQmlEngine>
#include <QQuickItem>
#include <QQuickView>
#include <QThread>
#include <QTimer>
#include <QtQml/qqmlextensionplugin.h>

#include <fcntl.h>
#include <sys/time.h>
#include <unistd.h>

#include <cstdio>
#include <memory>

// Runs two measurements in one process, sharing a TurnMeter and the settings. For the pull,
// ServerThread plays the model server, LocalModelPulls reads its stream, and the QML pane is
// watched through its items' visibility. For the scan, buildStore() lays out a model store on disk
// and LeftoverCleanup searches it twice, first after dropCache() and then warm. Both wait by
// running the GUI thread's event loop, which is what lets the meter's timer fire. The exit code
// reports whether the results were right, not whether they were fast.
Q_IMPORT_QML_PLUGIN(Velnora_SettingsPlugin)
Q_IMPORT_QML_PLUGIN(Velnora_AnswerPlugin)
Q_IMPORT_QML_PLUGIN(Velnora_ShellPlugin)
Q_IMPORT_QML_PLUGIN(Velnora_ShortcutsPlugin)

namespace {

constexpr int linesPerSecond = 5000;
constexpr int seconds = 10;
// The stream goes out in pieces of 10 ms: 5,000 * 10 / 1000 = 50 lines in each, and 1,000 pieces
// over 10 s.
constexpr int chunkMs = 10;
// The same tag is part of the row's name looked up in main; the two have to change together.
const QString kTag = QStringLiteral("gemma3:4b");

// Compact JSON holds no line breaks, so the newline added here is the only one and ends the
// record.
QByteArray line(const QJsonObject &object)
{
    return QJsonDocument(object).toJson(QJsonDocument::Compact) + '\n';
}

// The GUI thread's turns, measured between firings of a zero-interval timer.
struct TurnMeter {
    QElapsedTimer clock;
    std::vector<double> turns;
    QTimer pulse;

    TurnMeter()
    {
        pulse.setTimerType(Qt::PreciseTimer);
        pulse.setInterval(0);
        QObject::connect(&pulse, &QTimer::timeout, [this] {
            if (clock.isValid())
                turns.push_back(double(clock.nsecsElapsed()) / 1e6);
            clock.start();
        });
    }
    void start()
    {
        turns.clear();
        // The meter is used for several measurements. Without this, the first firing would count
        // the whole pause since the last stop() as one turn.
        clock.invalidate();
        pulse.start();
    }
    void stop()
    {
        pulse.stop();
    }
    double longest() const
    {
        // With no turns recorded max_element() would return end(), which must not be dereferenced.
        return turns.empty() ? 0 : *std::max_element(turns.begin(), turns.end());
    }
    long over(double ms) const
    {
        return long(std::count_if(turns.begin(), turns.end(), [ms](double t) { return t > ms; }));
    }
};

// The local server, on its own thread so that its timers do not count as the GUI's work.
class ServerThread {
public:
    // The server is created inside the new thread, so that it belongs to that thread's event loop.
    // The blocking call returns only once m_url is set, so url() needs no lock afterwards. Such a
    // call must come from another thread, or it would wait for itself.
    ServerThread()
    {
        m_context.moveToThread(&m_thread);
        m_thread.start();
        QMetaObject::invokeMethod(
            &m_context,
            [this] {
                m_server = new FakeHttpServer;
                m_server->setResponder([this](const RecordedRequest &request) { return reply(request); });
                m_url = m_server->baseUrl();
            },
            Qt::BlockingQueuedConnection);
    }
    // The server is deleted on the thread it lives in, while that thread's event loop still runs.
    // Only then is the loop ended and waited for, as a QThread must not be destroyed while
    // running.
    ~ServerThread()
    {
        QMetaObject::invokeMethod(
            &m_context, [this] { delete m_server; }, Qt::BlockingQueuedConnection);
        m_thread.quit();
        m_thread.wait();
    }
    QString url() const
    {
        return m_url;
    }

private:
    // Answers on the server's thread. m_pulled is read and written only here, so it needs no lock.
    // Paths other than the four known ones get no response object.
    std::optional<FakeResponse> reply(const RecordedRequest &request)
    {
        const QString path = request.path();
        if (path == QLatin1String("/"))
            return FakeResponse::reply(200, "Ollama is running", "text/plain");
        if (path == QLatin1String("/api/show"))
            return FakeResponse::reply(200, "{\"capabilities\":[\"completion\"]}");
        if (path == QLatin1String("/api/tags")) {
            QJsonArray models{QJsonObject{{"name", "qwen3:8b"}}};
            // The pulled model joins the list only after a pull was asked for; until then the pane
            // is told of one other model.
            if (m_pulled)
                models.append(QJsonObject{{"name", kTag}});
            return FakeResponse::reply(200, QJsonDocument(QJsonObject{{"models", models}}).toJson());
        }
        if (path != QLatin1String("/api/pull"))
            return std::nullopt;
        const qint64 total = 3'543'000'000;
        const int chunks = seconds * 1000 / chunkMs;
        const int perChunk = linesPerSecond * chunkMs / 1000;
        QList<QByteArray> body;
        int sent = 0;
        for (int c = 0; c < chunks; ++c) {
            QByteArray chunk;
            for (int l = 0; l < perChunk; ++l, ++sent) {
                chunk += line({{"status", "pulling 6a0746a1ec1a"},
                               {"digest", "sha256:6a0746a1ec1aa5b2"},
                               {"total", double(total)},
                               {"completed", double(total) * sent / (chunks * perChunk)}});
            }
            body.append(chunk);
        }
        body.append(line({{"status", "success"}}));
        // Set while the reply is being built, before its pieces are sent, so the model is listed
        // from then on. The wait in main also asks that no pull be running.
        m_pulled = true;
        return FakeResponse::stream(body, chunkMs, "application/x-ndjson");
    }

    QThread m_thread;
    QObject m_context;
    FakeHttpServer *m_server = nullptr;
    QString m_url;
    bool m_pulled = false;
};

void setAge(const QString &path)
{
    // Access and modification time are both set to one hour ago.
    timeval times[2];
    times[0] = times[1] = timeval{time_t(QDateTime::currentSecsSinceEpoch() - 3600), 0};
    ::utimes(QFile::encodeName(path).constData(), times);
}

void writeOld(const QString &path, const QByteArray &bytes)
{
    QDir().mkpath(QFileInfo(path).absolutePath());
    QFile file(path);
    if (file.open(QIODevice::WriteOnly))
        file.write(bytes);
    // Closing writes out what is still buffered. Done after setAge(), that write would make the
    // file new again.
    file.close();
    setAge(path);
}

// Pads the number in hexadecimal to 64 digits, the length of a SHA-256 digest: 255 becomes 62
// zeros and "ff". The names are unique but are not hashes of the contents.
QString blobName(int n)
{
    return QStringLiteral("sha256-%1").arg(QString::number(n, 16), 64, QLatin1Char('0'));
}

// 200 manifests of a config and 8 layers each, 1,800 named blobs and 200 orphans.
void buildStore(const QString &root)
{
    // One counter numbers all blobs. Each manifest takes nine, so the first has 0 to 8 and the
    // second 9 to 17; the orphans get 1,800 to 1,999.
    int next = 0;
    for (int m = 0; m < 200; ++m) {
        QJsonArray layers;
        const QString config = blobName(next++);
        writeOld(root + QStringLiteral("/blobs/") + config, "{}");
        for (int l = 0; l < 8; ++l) {
            const QString layer = blobName(next++);
            writeOld(root + QStringLiteral("/blobs/") + layer, QByteArray(4096, 'x'));
            // File names have a dash after "sha256" where digests have a colon, at position 6.
            // replace() changes the string in place, hence the copy.
            layers.append(QJsonObject{{"mediaType", "application/vnd.ollama.image.model"},
                                      {"digest", QString(layer).replace(6, 1, QLatin1Char(':'))},
                                      {"size", 4096}});
        }
        const QJsonObject manifest{{"schemaVersion", 2},
                                   {"config", QJsonObject{{"digest", QString(config).replace(6, 1, QLatin1Char(':'))}}},
                                   {"layers", layers}};
        writeOld(root + QStringLiteral("/manifests/registry.ollama.ai/library/model%1/latest").arg(m),
                 QJsonDocument(manifest).toJson());
    }
    for (int o = 0; o < 200; ++o)
        writeOld(root + QStringLiteral("/blobs/") + blobName(next++), QByteArray(4096, 'o'));
}

// Drops the cached pages of every file below `root`, and only theirs: the machine is shared, so
// its other caches (and the kernel's cache of names) stay.
const char *dropCache(const QString &root)
{
    ::sync();
    // The sync comes first because the kernel drops only clean pages; those still waiting to be
    // written would stay in the cache.
    QDirIterator it(root, QDir::Files | QDir::Dirs | QDir::NoDotAndDotDot, QDirIterator::Subdirectories);
    while (it.hasNext()) {
        const int fd = ::open(QFile::encodeName(it.next()).constData(), O_RDONLY);
        if (fd >= 0) {
            ::posix_fadvise(fd, 0, 0, POSIX_FADV_DONTNEED);
            ::close(fd);
        }
    }
    // The text goes straight into the scan's printed result.
    return "cold (file pages dropped)";
}

}  // namespace

int main(int argc, char *argv[])
{
    QTemporaryDir home;
    isolateBenchHome(home);
    QGuiApplication app(argc, argv);
    // Requests to the loopback server must not be sent through a proxy set up on the machine.
    QNetworkProxy::setApplicationProxy(QNetworkProxy::NoProxy);
    UserDefaults defaults(home.filePath(QStringLiteral("Velnora.conf")));
    defaults.setString(PricingStore::feedBaseURLKey, QString());

    ServerThread server;
    SettingsStore settings(defaults);
    // Set before the pane is created, so that it meets the local server from the start.
    settings.setOllamaBaseURL(server.url());
    LocalModelPulls pulls(settings);

    QQuickView view;
    prepareQmlEngine(*view.engine());
    view.resize(700, 900);
    QQmlComponent component(view.engine());
    component.setData("import QtQuick\nimport Velnora.Settings\nOllamaSetupView { width: 680 }\n", QUrl());
    // The pointer owns the item; setParentItem() below only places it in the window's scene.
    // Declared after the view, the component, the settings and the pulls, it is destroyed before
    // them.
    std::unique_ptr<QQuickItem> root(qobject_cast<QQuickItem *>(
        component.createWithInitialProperties({{"settingsStore", QVariant::fromValue<QObject *>(&settings)},
                                               {"pulls", QVariant::fromValue<QObject *>(&pulls)}})));
    if (!root) {
        std::fprintf(stderr, "%s\n", qPrintable(component.errorString()));
        return 1;
    }
    root->setParentItem(view.contentItem());
    view.show();
    // Looked up afresh at each use, since the row may not exist yet when the waiting starts.
    const auto row = [&] { return findItem(root.get(), QLatin1String("suggested.gemma3:4b")); };
    if (!waitFor([&] { return row() && findItem(row(), QLatin1String("download"))->isVisible(); }, 15000)) {
        std::fprintf(stderr, "the pane did not find the local server\n");
        return 1;
    }

    // Counts the changed signals, to be compared with the 50,000 lines sent.
    int reports = 0;
    QObject::connect(&pulls, &LocalModelPulls::changed, [&] { ++reports; });
    TurnMeter meter;
    meter.start();
    QElapsedTimer clock;
    clock.start();
    pulls.pull(kTag);
    // Both must hold: the pull has ended and the row shows its mark. After a minute the run goes
    // on with false, which ends up in the exit code.
    const bool installed = waitFor(
        [&] { return !pulls.anyRunning() && findItem(row(), QLatin1String("installedMark"))->isVisible(); }, 60000);
    meter.stop();
    std::printf("pull of %d progress lines (%d a second for %d s): %s after %.1f s, %d view updates\n",
                linesPerSecond * seconds, linesPerSecond, seconds, installed ? "installed mark shown" : "NOT INSTALLED",
                clock.elapsed() / 1000.0, reports);
    std::printf("  GUI thread: longest turn %.2f ms, 99th percentile %.3f ms, turns over 16.7 ms: %ld of %zu\n",
                meter.longest(), percentile(meter.turns, 0.99), meter.over(1000.0 / 60), meter.turns.size());
    std::printf("  active model: %s\n", qPrintable(settings.ollamaModel()));

    QTemporaryDir storeDir;
    buildStore(storeDir.path());
    LeftoverCleanup cleanup;
    cleanup.setSources(&settings, &pulls);
    cleanup.setStoreLocation(storeDir.path());
    int scans = 0;
    QObject::connect(&cleanup, &LeftoverCleanup::scanned, [&] { ++scans; });
    // Cold has to come first: that scan reads the files back into the cache for the warm one.
    for (const bool cold : {true, false}) {
        // Dropping the cache happens before the meter and the clock start, so it is in neither
        // figure.
        const char *how = cold ? dropCache(storeDir.path()) : "warm cache";
        meter.start();
        clock.restart();
        const int before = scans;
        cleanup.scan();
        waitFor([&] { return scans > before; }, 60000);
        const double ms = clock.nsecsElapsed() / 1e6;
        meter.stop();
        std::printf("leftover scan of 200 manifests and 2,000 blobs, %s: %.1f ms to the answer (%lld bytes in %lld "
                    "files), GUI thread's longest turn meanwhile %.2f ms\n",
                    how, ms, cleanup.reclaimableBytes(), qint64(cleanup.orphanFiles().size()), meter.longest());
    }
    // Runs on the calling thread, without the worker thread and the signal back; the difference
    // from the warm figure is what those add.
    clock.restart();
    const LeftoverScan direct = OllamaModelStore::scanLeftoverDownloads(storeDir.path());
    std::printf("the same scan called directly (warm): %.1f ms, %lld files\n", clock.nsecsElapsed() / 1e6,
                qint64(direct.files.size()));
    // Succeeds only if the mark appeared and the last scan, the warm one, found exactly the 200
    // orphans.
    return installed && cleanup.orphanFiles().size() == 200 ? 0 : 1;
}
