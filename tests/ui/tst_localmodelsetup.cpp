/*
 * Exercises the local model setup against servers on loopback: text formatting, fit estimates, hub
 * search, pulls and the clean-up of leftover blobs. LocalServer lists models from a list the tests
 * may change at run time and plays queued pull streams that stop at held points, so a state in the
 * middle of a pull can be checked before it moves on. Stores gives a test its own settings file
 * and the pulls object built on it. The outcome of a pull shows in the PullStatus rows, the active
 * model in the settings and the clean-up, so the order of listing changes and releases matters.
 */
#include "fakehttpserver.h"
#include "hubresultsmodel.h"
#include "hubsearch.h"
#include "leftovercleanup.h"
#include "localmodelformat.h"
#include "localmodelpulls.h"
#include "modelfit.h"
#include "ollamasetupmodel.h"
#include "pricingstore.h"
#include "pullstatus.h"
#include "settingsstore.h"
#include "userdefaults.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QNetworkProxy>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QtTest>

#include <sys/time.h>

using namespace std::chrono_literals;

namespace {

// 16 times 1073741824 bytes. The suggestions are also tested one byte below it, to fix the side on
// which the limit falls.
constexpr qint64 k16GB = 17179869184;

// One line of a newline-delimited JSON stream. The compact form is needed because indented output
// would put line breaks inside the object.
QByteArray line(const QJsonObject &object)
{
    return QJsonDocument(object).toJson(QJsonDocument::Compact) + '\n';
}

// Builds a blob file name from one repeated character, 64 of them as in a SHA-256 written in hex.
// The callers use a, b and c, which are hex digits, so the names keep a valid form.
QString digest(char c)
{
    return QStringLiteral("sha256-") + QString(64, QLatin1Char(c));
}

// Creates a file, with its folders, that looks an hour old. The file is closed before utimes runs,
// because bytes flushed later would set the modification time back to now. A failed QVERIFY marks
// the test as failed but returns only from this helper.
void writeOld(const QString &path, const QByteArray &bytes)
{
    QDir().mkpath(QFileInfo(path).absolutePath());
    QFile file(path);
    QVERIFY(file.open(QIODevice::WriteOnly));
    file.write(bytes);
    file.close();
    timeval times[2];
    times[0] = times[1] = timeval{time_t(QDateTime::currentSecsSinceEpoch() - 3600), 0};
    QVERIFY(::utimes(QFile::encodeName(path).constData(), times) == 0);
}

// Builds a manifest whose config is the first blob and whose layers are the rest, so the list must
// not be empty; a single name gives an empty layers array. Blob files are named with "sha256-",
// while digests in the manifest are written with "sha256:", hence the replacement.
QByteArray manifestNaming(const QStringList &blobs)
{
    QJsonArray layers;
    for (const QString &blob : blobs.mid(1))
        layers.append(
            QJsonObject{{"digest", QString(blob).replace(QLatin1String("sha256-"), QLatin1String("sha256:"))}});
    return QJsonDocument(
               QJsonObject{
                   {"config",
                    QJsonObject{{"digest",
                                 QString(blobs.first()).replace(QLatin1String("sha256-"), QLatin1String("sha256:"))}}},
                   {"layers", layers}})
        .toJson();
}

// A local server on loopback: the installed models are the test's to change; pulls come from the
// queue of "/api/pull".
struct LocalServer {
    FakeHttpServer http;
    // Read anew for each listing request, so a name added during a pull shows up in the next
    // answer.
    QStringList models;

    LocalServer()
    {
        // The responder captures this object's address, so a LocalServer has to stay where it was
        // built while its server is in use.
        http.setResponder([this](const RecordedRequest &request) -> std::optional<FakeResponse> {
            if (request.path() == QLatin1String("/api/tags")) {
                QJsonArray list;
                for (const QString &name : models)
                    list.append(QJsonObject{{"name", name}});
                return FakeResponse::reply(200, QJsonDocument(QJsonObject{{"models", list}}).toJson());
            }
            if (request.path() == QLatin1String("/api/show"))
                return FakeResponse::reply(200, "{\"capabilities\":[\"completion\",\"tools\"]}");
            if (request.path() == QLatin1String("/"))
                return FakeResponse::reply(200, "Ollama is running", "text/plain");
            // No answer here leaves the request to the queued replies, which is how a pull gets
            // the stream its test prepared.
            return std::nullopt;
        });
    }
};

// Clears the address of the price feed so that no outside host is asked for it. The result carries
// no information; it lets the call serve as a member initializer in Stores.
bool keepOutsideHostsUnasked(UserDefaults &defaults)
{
    defaults.setString(PricingStore::feedBaseURLKey, QString());
    return true;
}

// The order of the members matters, as they are built from top to bottom. The folder must exist
// before the settings file in it, and the feed address must be cleared before the settings store
// and the pulls are built on those defaults. Destruction runs the other way, so the folder goes
// last.
struct Stores {
    QTemporaryDir dir;
    UserDefaults defaults{dir.filePath(QStringLiteral("Velnora.conf"))};
    bool quiet = keepOutsideHostsUnasked(defaults);
    SettingsStore settings{defaults};
    LocalModelPulls pulls{settings};

    explicit Stores(const QString &baseURL)
    {
        settings.setOllamaBaseURL(baseURL);
    }
};

}  // namespace

class TestLocalModelSetup : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void initTestCase()
    {
        QNetworkProxy::setApplicationProxy(QNetworkProxy::NoProxy);
    }

    void texts()
    {
        // The unit is picked before rounding: 999999 is below a million, so it is shown in
        // thousands, and 999.999 rounds up to 1000k rather than turning into 1.0M.
        QCOMPARE(LocalModelFormat::count(999), QStringLiteral("999"));
        QCOMPARE(LocalModelFormat::count(12345), QStringLiteral("12k"));
        QCOMPARE(LocalModelFormat::count(999999), QStringLiteral("1000k"));
        QCOMPARE(LocalModelFormat::count(2345678), QStringLiteral("2.3M"));
        // Sizes count in steps of 1024: 50000001 / 1048576 is about 47.7 and rounds to 48. The
        // next value is one byte short of a gigabyte, so it stays in MB and rounds up to 1024.
        QCOMPARE(LocalModelFormat::bytes(50000001), QStringLiteral("48 MB"));
        QCOMPARE(LocalModelFormat::bytes(1073741823), QStringLiteral("1024 MB"));
        QCOMPARE(LocalModelFormat::bytes(1610612736), QStringLiteral("1.5 GB"));
        // Percentages are cut off, not rounded, so 99.9% does not yet read as complete.
        QCOMPARE(LocalModelFormat::percent(0.999), QStringLiteral("99%"));
        QCOMPARE(LocalModelFormat::percent(1), QStringLiteral("100%"));
        // 1288490189 bytes are 1.2 GB and 5046586573 are 4.7 GB, with the unit written once for
        // both. The speed is optional, and the call without it leaves out the dot as well.
        QCOMPARE(LocalModelFormat::transfer(1288490189, 5046586573, 38 * 1048576.0),
                 QStringLiteral("1.2 of 4.7 GB \u00b7 38 MB/s"));
        QCOMPARE(LocalModelFormat::transfer(250 * 1048576, 600 * 1048576), QStringLiteral("250 of 600 MB"));
    }

    void parameterCounts_data()
    {
        QTest::addColumn<QString>("id");
        QTest::addColumn<double>("billions");  // -1: none
        QTest::addColumn<QString>("need");  // on a 16 GB machine
        QTest::newRow("7B") << "acme/Qwen2.5-7B-Instruct-GGUF" << 7.0 << QString();
        QTest::newRow("27b") << "acme/gemma-3-27b-it-GGUF" << 27.0 << "needs ~22GB";
        // Both 30B and the 3B in "A3B" look like counts; the larger one decides the memory need.
        QTest::newRow("the larger of two") << "acme/Qwen3-30B-A3B-GGUF" << 30.0 << "needs ~24GB";
        // Only the 7 directly before the B counts; the 8 is not multiplied in, so the model is
        // taken as 7 billion and fits.
        QTest::newRow("the number before the B") << "acme/Mixtral-8x7B-Instruct-GGUF" << 7.0 << QString();
        QTest::newRow("a decimal") << "acme/Qwen2.5-0.5B-GGUF" << 0.5 << QString();
        QTest::newRow("none") << "acme/Phi-3-mini-4k-instruct-gguf" << -1.0 << QString();
        // A "b" that goes on into a longer word does not mark a count, so the 4 of "4bit" is
        // ignored.
        QTest::newRow("bits are no count") << "acme/model-4bit-gguf" << -1.0 << QString();
        // 1e20 is beyond the range of a 64-bit integer, about 9.2e18, so the need text has to be
        // capped rather than converted directly.
        QTest::newRow("a count too large for any integer")
            << "acme/x-99999999999999999999B-GGUF" << 1e20 << "needs ~999999GB";
    }
    void parameterCounts()
    {
        QFETCH(QString, id);
        QFETCH(double, billions);
        QFETCH(QString, need);
        const std::optional<double> found = ModelFit::parameterBillions(id);
        QCOMPARE(found.value_or(-1), billions);
        HubResultsModel model;
        // The same id goes through the results model with 16 GB installed, which ties the parsed
        // count to the text of its row. An id without a count gets an empty need text, just as one
        // that fits does.
        model.setResults({HFModel{id, std::nullopt, std::nullopt}}, 16);
        QCOMPARE(model.data(model.index(0), HubResultsModel::NeedRole).toString(), need);
    }

    // Hits that fit come first, then those of unknown size, then those too big. The 7B and 3B hits
    // both fit and keep the order in which they were given, although one has no download count.
    void hitsAreOrderedByFit()
    {
        HubResultsModel model;
        model.setResults({{"acme/gemma-3-27b-it-GGUF", 10, 1},
                          {"acme/Phi-3-mini-4k-instruct-gguf", 12345, 7},
                          {"acme/Qwen2.5-7B-Instruct-GGUF", std::nullopt, std::nullopt},
                          {"acme/other-3B-GGUF", 2, 2}},
                         16);
        QCOMPARE(model.ids(),
                 (QStringList{"acme/Qwen2.5-7B-Instruct-GGUF", "acme/other-3B-GGUF", "acme/Phi-3-mini-4k-instruct-gguf",
                              "acme/gemma-3-27b-it-GGUF"}));
        // Missing download and like counts are shown as 0.
        QCOMPARE(model.data(model.index(0), HubResultsModel::CountsRole).toString(),
                 QStringLiteral("\u2193 0 \u00b7 \u2665 0"));
        QCOMPARE(model.data(model.index(0), HubResultsModel::SizeRole).toString(), QStringLiteral("\u00b7 ~4.2 GB"));
        QCOMPARE(model.data(model.index(0), HubResultsModel::PullTagRole).toString(),
                 QStringLiteral("hf.co/acme/Qwen2.5-7B-Instruct-GGUF"));
        QCOMPARE(model.data(model.index(0), HubResultsModel::FitRole).value<HubResultsModel::Fit>(),
                 HubResultsModel::Fit::Fits);
        QCOMPARE(model.data(model.index(2), HubResultsModel::CountsRole).toString(),
                 QStringLiteral("\u2193 12k \u00b7 \u2665 7"));
        // The name gives no parameter count, so there is nothing to estimate a size from and the
        // text stays empty.
        QCOMPARE(model.data(model.index(2), HubResultsModel::SizeRole).toString(), QString());
        QCOMPARE(model.data(model.index(3), HubResultsModel::FitRole).value<HubResultsModel::Fit>(),
                 HubResultsModel::Fit::TooBig);
    }

    void suggestionsMeasureThisMachine()
    {
        // Flattens a suggested row into one string so that a whole list compares at once: the id,
        // then "R" if recommended, then the memory need if there is one, then "no tools" if tools
        // are not supported.
        const auto rows = [](qint64 bytes) {
            QStringList out;
            for (const QVariant &row : OllamaSetupModel::suggestedRows(bytes)) {
                const QVariantMap map = row.toMap();
                out.append(map.value("modelId").toString() + (map.value("recommended").toBool() ? " R" : "")
                           + (map.value("needText").toString().isEmpty() ? "" : " " + map.value("needText").toString())
                           + (map.value("supportsTools").toBool() ? "" : " no tools"));
            }
            return out;
        };
        QCOMPARE(rows(k16GB),
                 (QStringList{"gemma4:26b needs 32GB", "gemma4:12b-it-qat R", "llama3.2:3b", "qwen3:8b", "llama3.1:8b",
                              "qwen3:14b needs 32GB", "gemma3:1b no tools", "gemma3:4b no tools",
                              "gemma3:27b needs 48GB no tools"}));
        // One byte under 16 GB is enough to turn the recommended row into one that needs more
        // memory, so the limit itself counts as enough.
        QCOMPARE(rows(k16GB - 1).at(1), QStringLiteral("gemma4:12b-it-qat needs 16GB"));
        QCOMPARE(rows(8 * 1073741824LL).at(2), QStringLiteral("llama3.2:3b R"));
        // 34359738368 bytes are 32 GB, just what the largest gemma4 row asked for above, so it
        // becomes the recommendation.
        QCOMPARE(OllamaSetupModel::recommendedModelID(34359738368), QStringLiteral("gemma4:26b"));
        QCOMPARE(OllamaSetupModel::suggestedRows(k16GB).at(2).toMap().value("detail").toString(),
                 QStringLiteral("Solid all-rounder with tool support. Runs on most machines. \u00b7 ~2.0 GB"));
    }

    void exactTagsAndInstalledNames()
    {
        // Blanks around a tag are ignored, but a blank inside it is not. A colon is required, yet
        // it is not sufficient: a hub path with slashes is refused even with one.
        QVERIFY(ModelFit::looksLikeExactTag(QStringLiteral(" qwen3:8b\t")));
        QVERIFY(!ModelFit::looksLikeExactTag(QStringLiteral("qwen3")));
        QVERIFY(!ModelFit::looksLikeExactTag(QStringLiteral("hf.co/a/b:Q4")));
        QVERIFY(!ModelFit::looksLikeExactTag(QStringLiteral("qwen 3:8b")));
        const QStringList listed{"llama3.2:3b", "hf.co/acme/x-GGUF:latest"};
        // An untagged name must match the listed name up to its colon. "llama3" is merely the
        // beginning of "llama3.2" and finds nothing, while "llama3.2" finds "llama3.2:3b".
        QCOMPARE(LocalModelPulls::installedName(listed, "llama3"), std::nullopt);
        QCOMPARE(LocalModelPulls::installedName(listed, "llama3.2"), QStringLiteral("llama3.2:3b"));
        QCOMPARE(LocalModelPulls::installedName(listed, "llama3.2:3b"), QStringLiteral("llama3.2:3b"));
        QCOMPARE(LocalModelPulls::installedName(listed, "hf.co/acme/x-GGUF"),
                 QStringLiteral("hf.co/acme/x-GGUF:latest"));
        QCOMPARE(LocalModelPulls::installedName(listed, "hf.co/acme/x"), std::nullopt);
    }

    // A pull that ends well makes the name the server lists the active model; every control of
    // the tag reads the same progress.
    void aPulledHubModelBecomesActiveUnderItsListedName()
    {
        LocalServer server;
        server.models = {"qwen3:8b"};
        Stores stores(server.http.baseUrl());
        const QString tag = QStringLiteral("hf.co/acme/Qwen2.5-7B-Instruct-GGUF");
        // The first line is sent at once and each held line waits for a release. The first release
        // brings 250 of 1000 bytes, read as 25%, and the second brings the success that ends the
        // pull.
        server.http.enqueue(QStringLiteral("/api/pull"),
                            FakeResponse::stream({line({{"status", "pulling manifest"}})}, 0, "application/x-ndjson")
                                .thenHeld(line({{"status", "pulling a"}, {"total", 1000}, {"completed", 250}}))
                                .thenHeld(line({{"status", "success"}})));
        PullStatus row;
        row.setPulls(&stores.pulls);
        row.setTag(tag);
        PullStatus exactRow;
        exactRow.setPulls(&stores.pulls);
        exactRow.setTag(tag);
        QSignalSpy ended(&stores.pulls, &LocalModelPulls::pullEnded);

        stores.pulls.pull(tag);
        QVERIFY(stores.pulls.anyRunning());
        QTRY_COMPARE(row.kind(), PullStatus::Kind::Starting);
        // Waiting until the server holds a line makes sure that the release below has something to
        // let go.
        QTRY_COMPARE(server.http.heldCount(), 1);
        server.http.release();
        QTRY_COMPARE(row.percentText(), QStringLiteral("25%"));
        QCOMPARE(exactRow.percentText(), QStringLiteral("25%"));
        // The listing must change before the success line is released. The name is looked up among
        // the installed models when the stream ends, and a missing one counts as a failed pull, as
        // the next test shows.
        server.models.append(tag + QStringLiteral(":latest"));
        QTRY_COMPARE(server.http.heldCount(), 1);
        server.http.release();
        QTRY_COMPARE(ended.count(), 1);
        QVERIFY(!stores.pulls.anyRunning());
        QCOMPARE(stores.settings.ollamaModel(), tag + QStringLiteral(":latest"));
        QTRY_COMPARE(row.kind(), PullStatus::Kind::Installed);
        QCOMPARE(stores.pulls.failure(tag), std::nullopt);
    }

    void failedPullsSayWhy_data()
    {
        QTest::addColumn<FakeResponse>("reply");
        QTest::addColumn<QString>("message");
        // The stream reports success, but the server still lists only qwen3:8b, so the pull counts
        // as failed.
        QTest::newRow("it never registered")
            << FakeResponse::stream({line({{"status", "success"}})}, 0, "application/x-ndjson")
            << LocalModelPulls::unregisteredText();
        // The connection is cut after 5 of 10 bytes with no closing status, which must not pass
        // for a finished download.
        QTest::newRow("the stream broke off")
            << FakeResponse::stream({line({{"total", 10}, {"completed", 5}})}, 0, "application/x-ndjson")
                   .endingWith(FakeResponse::Ending::Cut)
            << QStringLiteral("Download failed: the download ended before it was complete.");
        QTest::newRow("the server refused")
            << FakeResponse::reply(500, "{}")
            << QStringLiteral("Download failed: Ollama error: pull failed for hf.co/a/b");
    }
    void failedPullsSayWhy()
    {
        QFETCH(FakeResponse, reply);
        QFETCH(QString, message);
        LocalServer server;
        server.models = {"qwen3:8b"};
        Stores stores(server.http.baseUrl());
        stores.settings.setOllamaModel(QStringLiteral("qwen3:8b"));
        server.http.enqueue(QStringLiteral("/api/pull"), reply);
        PullStatus hubRow;
        hubRow.setPulls(&stores.pulls);
        hubRow.setTag(QStringLiteral("hf.co/a/b"));
        PullStatus suggestedRow;
        suggestedRow.setPulls(&stores.pulls);
        suggestedRow.setExactName(true);
        suggestedRow.setTag(QStringLiteral("hf.co/a/b"));
        QSignalSpy ended(&stores.pulls, &LocalModelPulls::pullEnded);
        hubRow.pull();
        QTRY_COMPARE(ended.count(), 1);
        QTRY_COMPARE(hubRow.kind(), PullStatus::Kind::Failed);
        QCOMPARE(hubRow.failureText(), message);
        // A failed pull must leave the active model as it was before.
        QCOMPARE(stores.settings.ollamaModel(), QStringLiteral("qwen3:8b"));
    }

    // Only a pause in typing asks the hub, once, for the whole query.
    void theHubIsAskedOncePerPause()
    {
        FakeHttpServer hub;
        hub.enqueue(QStringLiteral("/api/models"), FakeResponse::reply(200, "[{\"id\":\"acme/qwen-7B-GGUF\"}]"));
        Stores stores(QStringLiteral("http://127.0.0.1:1"));
        stores.defaults.setString(HubSearch::baseURLKey, hub.baseUrl());
        HubSearch search;
        search.setStore(&stores.settings);
        search.setInstalledGB(16);
        // One letter is too short to search for. It starts no search, and it must not claim that
        // nothing was found either.
        search.setQuery(QStringLiteral("q"));
        QVERIFY(!search.isSearching());
        QVERIFY(!search.showsNoResults());
        // Waits 150 ms beyond the pause so that a request sent by mistake would have reached the
        // hub before the check.
        QTest::qWait(HubSearch::pauseMs + 150);
        QVERIFY(hub.requests().isEmpty());
        // Each change comes 60 ms after the last, before the pause has run out, and starts the
        // pause again. Only "qwen" is still there when it ends, hence the single request.
        for (const char *typed : {"qw", "qwe", "qwen"}) {
            search.setQuery(QString::fromLatin1(typed));
            QTest::qWait(60);
        }
        // Already true while the pause is running, before the hub has been asked.
        QVERIFY(search.isSearching());
        QTRY_VERIFY(!search.isSearching());
        QCOMPARE(hub.requests().size(), 1);
        QCOMPARE(hub.requests().first().query().queryItemValue(QStringLiteral("search")), QStringLiteral("qwen"));
        QCOMPARE(search.results()->ids(), QStringList{"acme/qwen-7B-GGUF"});
        QVERIFY(!search.showsNoResults());

        // The trailing blank is trimmed, and the exact tag is known at once, without waiting for
        // the pause or for the hub's answer.
        search.setQuery(QStringLiteral("qwen3:8b "));
        QCOMPARE(search.exactTag(), QStringLiteral("qwen3:8b"));
        QTRY_VERIFY(!search.isSearching());
        QVERIFY(search.results()->isEmpty());  // the hub had nothing more to say
        QVERIFY(search.showsNoResults());
        // Going back to one letter takes effect immediately and withdraws the message that nothing
        // was found.
        search.setQuery(QStringLiteral("q"));
        QVERIFY(search.results()->isEmpty());
        QVERIFY(!search.showsNoResults());
    }

    // The clean-up removes what both scans found, and nothing while a pull runs.
    void theCleanUpSparesWhatANewManifestNames()
    {
        LocalServer server;
        Stores stores(server.http.baseUrl());
        QTemporaryDir store;
        // The manifest names only blob a. Blobs b and c belong to no model, and at 30,000,000
        // bytes each they make up the 60,000,000 expected below.
        writeOld(store.filePath("manifests/registry.ollama.ai/library/qwen3/8b"), manifestNaming({digest('a')}));
        writeOld(store.filePath("blobs/") + digest('a'), "a");
        writeOld(store.filePath("blobs/") + digest('b'), QByteArray(30'000'000, 'b'));
        writeOld(store.filePath("blobs/") + digest('c'), QByteArray(30'000'000, 'c'));
        LeftoverCleanup cleanup;
        cleanup.setSources(&stores.settings, &stores.pulls);
        cleanup.setStoreLocation(store.path());
        QSignalSpy scanned(&cleanup, &LeftoverCleanup::scanned);
        cleanup.scan();
        QTRY_COMPARE(scanned.count(), 1);
        QCOMPARE(cleanup.reclaimableBytes(), 60'000'000);
        QVERIFY(cleanup.showsCard());

        // A pull running anywhere hides the card and stops any scan.
        server.http.enqueue(QStringLiteral("/api/pull"),
                            FakeResponse::stream({line({{"status", "pulling manifest"}})}, 0, "application/x-ndjson")
                                .thenHeld(line({{"status", "success"}})));
        stores.pulls.pull(QStringLiteral("gemma3:1b"));
        QVERIFY(!cleanup.showsCard());
        // Both calls must do nothing during the pull. The wait gives a stray scan time to report,
        // after which the count is still 1 and blob b still exists.
        cleanup.scan();
        cleanup.cleanUp();
        QTest::qWait(100);
        QCOMPARE(scanned.count(), 1);
        QVERIFY(QFile::exists(store.filePath("blobs/") + digest('b')));
        QTRY_COMPARE(server.http.heldCount(), 1);
        server.http.release();
        QTRY_VERIFY(!stores.pulls.anyRunning());
        // The end of the pull starts this scan without a call from the test. It has to finish
        // before the new manifest is written, so that the clean-up begins with a result that still
        // counts c as a leftover.
        QTRY_COMPARE(scanned.count(), 2);  // the scan after the pull

        // Another client finished a model meanwhile: its file is no longer a leftover.
        writeOld(store.filePath("manifests/registry.ollama.ai/library/other/1b"), manifestNaming({digest('c')}));
        cleanup.cleanUp();
        // The clean-up scans again before it deletes. The earlier scan found b and c and the new
        // one only b, so only b, found by both, is removed.
        QTRY_COMPARE(scanned.count(), 3);
        QVERIFY(!QFile::exists(store.filePath("blobs/") + digest('b')));
        QVERIFY(QFile::exists(store.filePath("blobs/") + digest('c')));
        QVERIFY(QFile::exists(store.filePath("blobs/") + digest('a')));
        QCOMPARE(cleanup.reclaimableBytes(), 0);
        QVERIFY(!cleanup.showsCard());

        // A server elsewhere: its store is not ours to judge.
        QVERIFY(LeftoverCleanup::isOnThisMachine(QStringLiteral("http://localhost:11434")));
        // The IPv6 loopback address counts as this machine just like localhost, while a private
        // network address and a bare host name do not.
        QVERIFY(LeftoverCleanup::isOnThisMachine(QStringLiteral("http://[::1]:11434")));
        QVERIFY(!LeftoverCleanup::isOnThisMachine(QStringLiteral("http://192.168.1.20:11434")));
        QVERIFY(!LeftoverCleanup::isOnThisMachine(QStringLiteral("http://gpu-box:11434")));
    }
};

QTEST_GUILESS_MAIN(TestLocalModelSetup)
#include "tst_localmodelsetup.moc"
