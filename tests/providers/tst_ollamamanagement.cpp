/*
 * Exercises OllamaService against a scripted local HTTP server and a store built in a temporary
 * folder, so no test needs a real Ollama or model hub. The pull tests drain a progress stream into
 * a record of fractions plus an ending, then compare both with what a row expects. The search
 * tests check the query that is sent and how replies are read. The store tests build one fixed
 * layout, change one thing in it and look at which files the scan offers or the deletion removes.
 * Ages are set by hand, because the scan tells old files from fresh ones.
 */
#include "fakehttpserver.h"
#include "ollamaservice.h"
#include "streamerror.h"
#include "suggestedollamamodel.h"

#include <QCoroTask>
#include <QDir>
#include <QFile>
#include <QNetworkProxy>
#include <QTemporaryDir>
#include <QtTest>

#include <sys/time.h>
#include <unistd.h>

using namespace std::chrono_literals;

namespace {

// The expected request body and the refusal message in the pull tests spell this value out, so
// change them together.
const QString kModel = QStringLiteral("llama3.2:3b");

// What a pull gave: its fractions in order, then how it ended ("finished" or the error's text).
struct PullRecord {
    // Kept as text so that a whole run can be compared in one go and read in a failure message;
    // "-1" stands for a line without a total.
    QStringList fractions;
    QString end;
};

// The receiver is taken by value so that it lives in the coroutine's frame across each suspension;
// a reference could outlive the caller's temporary.
QCoro::Task<PullRecord> follow(channel::Receiver<OllamaPullProgress> stream)
{
    PullRecord record;
    try {
        for (;;) {
            const std::optional<OllamaPullProgress> progress = co_await stream.next();
            // An empty optional is the normal end of the stream. A failure arrives as an exception
            // from the co_await instead, which is how the two endings are told apart.
            if (!progress)
                break;
            record.fractions.append(QString::number(progress->fraction));
        }
        record.end = QStringLiteral("finished");
    } catch (...) {
        // The record is declared outside the try, so fractions received before the failure are
        // kept and a row can check both.
        record.end = StreamError::describe(std::current_exception());
    }
    co_return record;
}

// Blocks the test while an event loop runs the coroutine to its end, so callers get a finished
// record rather than a task.
PullRecord pull(const QString &baseURL, OllamaPullLimits limits = {})
{
    return QCoro::waitFor(follow(OllamaService::pull(kModel, baseURL, limits)));
}

// The on-disk form of a digest, with a dash where a manifest has a colon. Pass a lowercase hex
// digit: buildStore uses the same shape with 'A' as a name that must not count as a digest.
QString digest(char c)
{
    return QStringLiteral("sha256-") + QString(64, QLatin1Char(c));
}

// Sets access and modification time to now minus age. utimes follows a link and would change its
// target, so link picks lutimes, which changes the link itself. A failed QVERIFY here marks the
// test as failed but returns only from this helper.
void setAge(const QString &path, std::chrono::seconds age, bool link = false)
{
    timeval times[2];
    const qint64 when = QDateTime::currentSecsSinceEpoch() - age.count();
    times[0] = times[1] = timeval{time_t(when), 0};
    const QByteArray native = QFile::encodeName(path);
    QVERIFY(link ? ::lutimes(native.constData(), times) == 0 : ::utimes(native.constData(), times) == 0);
}

// Creates missing parent folders and replaces existing content. The default age of an hour makes a
// file count as old, so a test that wants a fresh one has to say so.
void writeFile(const QString &path, const QByteArray &bytes, std::chrono::seconds age = 1h)
{
    QDir().mkpath(QFileInfo(path).absolutePath());
    QFile file(path);
    QVERIFY(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
    file.write(bytes);
    file.close();
    // Must come after the close, since flushing the written bytes would set the modification time
    // back to now.
    setAge(path, age);
}

// Takes digests in their file-name form and writes them with a colon, so the scan has to map
// "sha256:aaa…" back to "sha256-aaa…" to see that a blob is in use. The size of 4 matches the
// four-byte blobs that buildStore writes.
QByteArray manifest(const QString &config, const QStringList &layers)
{
    QJsonArray list;
    for (const QString &layer : layers)
        list.append(QJsonObject{{"mediaType", "application/vnd.ollama.image.model"},
                                {"digest", QString(layer).replace(QLatin1String("sha256-"), QLatin1String("sha256:"))},
                                {"size", 4}});
    return QJsonDocument(
               QJsonObject{{"schemaVersion", 2},
                           {"config",
                            QJsonObject{{"digest",
                                         QString(config).replace(QLatin1String("sha256-"), QLatin1String("sha256:"))}}},
                           {"layers", list}})
        .toJson();
}

// A store with one installed model (config a, layers b and c) and, in its blobs, what pulls leave
// behind: an orphan digest file d, an old partial file, a fresh digest file f, a folder and a link
// named as digests, and files not named as digests.
void buildStore(const QString &root)
{
    const QString blobs = root + QStringLiteral("/blobs/");
    writeFile(root + QStringLiteral("/manifests/registry.ollama.ai/library/llama3.2/3b"),
              manifest(digest('a'), {digest('b'), digest('c')}));
    for (const char c : {'a', 'b', 'c'})
        writeFile(blobs + digest(c), QByteArray(4, c));
    // The one entry the scan should offer in an unchanged store: a regular file, an hour old,
    // properly named and in no manifest. Its 1000 bytes are then the expected total.
    writeFile(blobs + digest('d'), QByteArray(1000, 'd'));
    writeFile(blobs + digest('e') + QStringLiteral("-partial"), QByteArray(500, 'e'));
    // No manifest names this one either; only its age of ten seconds keeps it from being offered.
    writeFile(blobs + digest('f'), QByteArray(700, 'f'), 10s);
    QVERIFY(QDir().mkpath(blobs + digest('1')));
    // Aged like the rest, so that being a folder is the only reason left to pass it over.
    setAge(blobs + digest('1'), 1h);
    QVERIFY(QFile::link(blobs + digest('d'), blobs + digest('2')));
    // The link's own time is set, so it is old too and only its being a link rules it out.
    setAge(blobs + digest('2'), 1h, true);
    writeFile(blobs + QStringLiteral("notes.txt"), "x");
    // Right length but uppercase; the next file is lowercase but too short. Together they pin the
    // name pattern to 64 lowercase hex digits.
    writeFile(blobs + QStringLiteral("sha256-") + QString(64, QLatin1Char('A')), "x");
    writeFile(blobs + QStringLiteral("sha256-1234"), "x");
}

}  // namespace

class TestOllamaManagement : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void initTestCase()
    {
        // A proxy configured on the machine could otherwise catch the requests meant for the
        // loopback server.
        QNetworkProxy::setApplicationProxy(QNetworkProxy::NoProxy);
    }

    void pullProgress_data()
    {
        QTest::addColumn<FakeResponse>("reply");
        QTest::addColumn<QStringList>("fractions");
        QTest::addColumn<QString>("end");
        // List entries are pieces of the body, not necessarily lines: some rows put two lines in
        // one piece or end a piece in mid-line.
        const auto ndjson
            = [](const QList<QByteArray> &lines, FakeResponse::Ending ending = FakeResponse::Ending::Complete) {
                  return FakeResponse::stream(lines, 0, "application/x-ndjson").endingWith(ending);
              };
        // Six lines give six fractions: 250/1000 is 0.25, 999/1000 is 0.999, 1500/1000 would be
        // 1.5 and becomes 1, and the three lines with only a status give -1.
        QTest::newRow("a fraction per line; no total is indeterminate; over the total is clamped") << ndjson(
            {"{\"status\":\"pulling manifest\"}"
             "\n",
             "{\"status\":\"pulling 6a0746a1ec1a\",\"digest\":\"sha256:6a07\",\"total\":1000,\"completed\":250}"
             "\n",
             "{\"status\":\"pulling 6a0746a1ec1a\",\"total\":1000,\"completed\":999}"
             "\n"
             "{\"status\":\"pulling 6a0746a1ec1a\",\"total\":1000,\"completed\":1500}"
             "\n",
             "{\"status\":\"verifying sha256 digest\"}"
             "\n"
             "{\"status\":\"success\"}"
             "\n"}) << QStringList{"-1", "0.25", "0.999", "1", "-1", "-1"} << QStringLiteral("finished");
        // The array, the bare text, the blank line and the JSON string add no fraction. The
        // carriage return before a line break does no harm, and the success line counts although
        // the body stops right after it.
        QTest::newRow("lines that are no object are skipped; the last needs no break")
            << ndjson({"[1,2]\n", "not json\n", "\n", "\"success\"\n",
                       "{\"total\":4,\"completed\":1}"
                       "\r\n",
                       "{\"status\":\"success\"}"})
            << QStringList{"0.25", "-1"} << QStringLiteral("finished");
        // The success line after the error must change nothing: no further fraction and no
        // "finished".
        QTest::newRow("an error line ends it at once")
            << ndjson({"{\"total\":10,\"completed\":5}"
                       "\n",
                       "{\"error\":\"pull model manifest: file does not exist\"}"
                       "\n",
                       "{\"status\":\"success\"}"
                       "\n"})
            << QStringList{"0.5"} << QStringLiteral("Ollama error: pull model manifest: file does not exist");
        // The message names the model and leaves out the body's "model not found", which shows
        // that the body is not used.
        QTest::newRow("a refusal is not read")
            << FakeResponse::reply(404, "{\"error\":\"model not found\"}") << QStringList{}
            << QStringLiteral("Ollama error: pull failed for llama3.2:3b");
        // The half line is neither counted as progress nor reported as bad JSON; the fraction
        // before it stays.
        QTest::newRow("a cut stream is no success")
            << ndjson({"{\"total\":10,\"completed\":5}"
                       "\n",
                       "{\"total\":10,\"comp"},
                      FakeResponse::Ending::Cut)
            << QStringList{"0.5"} << QStringLiteral("the download ended before it was complete.");
        // Even 10 of 10 bytes and a cleanly closed body do not count as finished. Only a success
        // status does.
        QTest::newRow("a whole body without success is not complete")
            << ndjson({"{\"status\":\"pulling manifest\"}"
                       "\n",
                       "{\"total\":10,\"completed\":10}"
                       "\n"})
            << QStringList{"-1", "1"} << QStringLiteral("the download ended before it was complete.");
    }
    void pullProgress()
    {
        QFETCH(FakeResponse, reply);
        QFETCH(QStringList, fractions);
        QFETCH(QString, end);
        FakeHttpServer server;
        server.enqueue(QStringLiteral("/api/pull"), reply);
        const PullRecord record = pull(server.baseUrl());
        QCOMPARE(record.fractions, fractions);
        QCOMPARE(record.end, end);

        // value(0) yields a default-constructed request if none arrived, so the checks below fail
        // with a readable difference instead of reading past the end.
        const RecordedRequest request = server.requests().value(0);
        QCOMPARE(request.method, QByteArray("POST"));
        QCOMPARE(request.target, QByteArray("/api/pull"));
        QCOMPARE(request.header("Content-Type"), QByteArray("application/json"));
        // Compared byte for byte, so key order and spacing matter as well as the values.
        QCOMPARE(request.body, QByteArray("{\"name\":\"llama3.2:3b\",\"stream\":true}"));
    }

    void pullFailsWithoutAServerOrAnAddress()
    {
        // Nothing listens on this port. The wording of a connection error is left open, so only
        // its presence is checked.
        const PullRecord none = pull(QStringLiteral("http://127.0.0.1:%1").arg(FakeHttpServer::closedPort()));
        QVERIFY(none.fractions.isEmpty());
        QVERIFY(!none.end.isEmpty());
        QVERIFY(none.end != QLatin1String("finished"));

        const PullRecord invalid = pull(QStringLiteral("localhost:11434"));
        QVERIFY2(invalid.end.startsWith(QLatin1String("Invalid Ollama URL \"localhost:11434\"")),
                 qPrintable(invalid.end));
    }

    void pullBoundsEachLineAndSilence()
    {
        FakeHttpServer server;
        server.enqueue(QStringLiteral("/api/pull"),
                       FakeResponse::stream({"{\"total\":2,\"completed\":1}"
                                             "\n",
                                             QByteArray(2000, ' ')},
                                            0, "application/x-ndjson")
                           .thenHeld("\n"));
        // The 2000 blanks carry no line break, so the 1024-byte cap has to act on an unfinished
        // line. The long idle limit keeps the silence check from ending the pull first.
        const PullRecord long_ = pull(server.baseUrl(), {.idle = 60s, .maxLineBytes = 1024});
        QCOMPARE(long_.fractions, QStringList{"0.5"});
        QCOMPARE(long_.end, QStringLiteral("the local server sent a progress line longer than 1 KB."));

        FakeHttpServer silent;
        silent.enqueue(QStringLiteral("/api/pull"),
                       FakeResponse::stream({"{\"total\":2,\"completed\":1}"
                                             "\n"},
                                            0, "application/x-ndjson")
                           .thenHeld("{\"status\":\"success\"}"
                                     "\n"));
        // The first line arrives and then nothing does for 300 ms, which the message gives in
        // whole seconds, hence 0. The line cap keeps its default.
        const PullRecord stalled = pull(silent.baseUrl(), {.idle = 300ms});
        QCOMPARE(stalled.fractions, QStringList{"0.5"});
        QCOMPARE(stalled.end, QStringLiteral("the local server sent nothing for 0 seconds."));
    }

    void hubSearchSendsTheQueryItems_data()
    {
        QTest::addColumn<QString>("typed");
        QTest::addColumn<QString>("sent");
        QTest::newRow("trimmed") << QStringLiteral(" \t qwen coder\n ") << QStringLiteral("qwen coder");
        // A raw plus in a query is commonly decoded as a space, so it has to be sent
        // percent-encoded.
        QTest::newRow("a plus stays a plus") << QStringLiteral("c++") << QStringLiteral("c++");
        // Left unescaped, the ampersand would start a second limit item and the hash would cut off
        // the rest as a fragment.
        QTest::newRow("delimiters stay inside the value")
            << QStringLiteral("a&limit=99#x") << QStringLiteral("a&limit=99#x");
    }
    void hubSearchSendsTheQueryItems()
    {
        QFETCH(QString, typed);
        QFETCH(QString, sent);
        FakeHttpServer server;
        server.enqueue(QStringLiteral("/api/models"), FakeResponse::reply(200, "[]"));
        // The slash added to the base address checks that joining does not produce "//api/models",
        // which the path comparison below would catch.
        QVERIFY(QCoro::waitFor(OllamaService::searchHuggingFace(typed, server.baseUrl() + QLatin1Char('/'))).isEmpty());
        // Must precede first(), which is not allowed on an empty list.
        QCOMPARE(server.requests().size(), 1);
        const RecordedRequest request = server.requests().first();
        QCOMPARE(request.method, QByteArray("GET"));
        QCOMPARE(request.path(), QStringLiteral("/api/models"));
        // Comparing the whole list pins the order as well, and would show an item that was
        // repeated or added.
        const QList<std::pair<QString, QString>> items{
            {"search", sent}, {"filter", "gguf"}, {"sort", "downloads"}, {"direction", "-1"}, {"limit", "15"}};
        QCOMPARE(request.decodedQuery(), items);
    }

    void hubSearchAsksNothingForNoQuery()
    {
        FakeHttpServer server;
        // The query trims to nothing, so no request may go out even though a working address is
        // given.
        QVERIFY(QCoro::waitFor(OllamaService::searchHuggingFace(QStringLiteral(" \n "), server.baseUrl())).isEmpty());
        QVERIFY(QCoro::waitFor(OllamaService::searchHuggingFace(QStringLiteral("qwen"), QString())).isEmpty());
        QVERIFY(server.requests().isEmpty());
    }

    void hubSearchReadsTheHits_data()
    {
        QTest::addColumn<FakeResponse>("reply");
        QTest::addColumn<QStringList>("hits");
        // A null count and a missing one both print as "-", while a count of zero prints as "0",
        // so absent and zero must stay distinct.
        QTest::newRow("ids and counts in the hub's order; null or missing counts are absent")
            << FakeResponse::reply(
                   200,
                   "[{\"id\":\"acme/Qwen2.5-7B-Instruct-GGUF\",\"downloads\":12345,\"likes\":7,\"tags\":[\"gguf\"]},"
                   "{\"id\":\"acme/tiny.gguf\",\"downloads\":null},{\"id\":\"b/x_y-z\",\"likes\":0}]")
            << QStringList{"acme/Qwen2.5-7B-Instruct-GGUF 12345 7", "acme/tiny.gguf - -", "b/x_y-z - 0"};
        QTest::newRow("the status is not judged")
            << FakeResponse::reply(500, "[{\"id\":\"a/b\"}]") << QStringList{"a/b - -"};
        // Each dropped id breaks one rule: two slashes, a dot-dot part on either side, a space, no
        // slash, a query character. The good one at the end still comes through.
        QTest::newRow("ids that are not one plain owner/name are dropped")
            << FakeResponse::reply(200,
                                   "[{\"id\":\"a/b/c\"},{\"id\":\"../x\"},{\"id\":\"own er/n\"},{\"id\":\"a/..\"},"
                                   "{\"id\":\"solo\"},{\"id\":\"a/b?x=1\"},{\"id\":\"ok/fine\"}]")
            << QStringList{"ok/fine - -"};
        // Unlike a badly shaped id, which drops only itself, an id of the wrong type empties the
        // whole result, including the valid "a/b" before it.
        QTest::newRow("one hit without a text id spoils the lot")
            << FakeResponse::reply(200, "[{\"id\":\"a/b\"},{\"id\":7}]") << QStringList{};
        QTest::newRow("one count that is not whole spoils the lot")
            << FakeResponse::reply(200, "[{\"id\":\"a/b\",\"downloads\":1.5},{\"id\":\"c/d\"}]") << QStringList{};
        QTest::newRow("not a list") << FakeResponse::reply(200, "{\"id\":\"a/b\"}") << QStringList{};
        QTest::newRow("not JSON") << FakeResponse::reply(200, "<html>") << QStringList{};
        // One valid hit padded past 3 MiB (3 × 1024 × 1024 filler bytes plus the JSON around
        // them), so size alone can be the reason for an empty result.
        QByteArray big = "[{\"id\":\"a/b\",\"pad\":\"" + QByteArray(3 * 1024 * 1024, 'x') + "\"}]";
        QTest::newRow("a reply over the cap") << FakeResponse::reply(200, big) << QStringList{};
    }
    void hubSearchReadsTheHits()
    {
        QFETCH(FakeResponse, reply);
        QFETCH(QStringList, hits);
        FakeHttpServer server;
        server.enqueue(QStringLiteral("/api/models"), reply);
        QStringList got;
        for (const HFModel &hit :
             QCoro::waitFor(OllamaService::searchHuggingFace(QStringLiteral("qwen"), server.baseUrl()))) {
            const auto count = [](std::optional<qint64> n) { return n ? QString::number(*n) : QStringLiteral("-"); };
            got.append(hit.id + QLatin1Char(' ') + count(hit.downloads) + QLatin1Char(' ') + count(hit.likes));
        }
        QCOMPARE(got, hits);
    }

    void hubSearchWithoutAServerIsEmpty()
    {
        // An unreachable hub has to look like a search without hits; an exception leaving the
        // search would fail this test.
        const QString closed = QStringLiteral("http://127.0.0.1:%1").arg(FakeHttpServer::closedPort());
        QVERIFY(QCoro::waitFor(OllamaService::searchHuggingFace(QStringLiteral("qwen"), closed)).isEmpty());
    }

    void leftoverScan_data()
    {
        QTest::addColumn<QString>("change");
        QTest::addColumn<QStringList>("offered");
        QTest::newRow("only the orphan regular digest file") << QString() << QStringList{digest('d')};
        // One unreadable manifest empties the offer, even for d, since the file might name any
        // blob.
        QTest::newRow("a cut-short manifest protects everything") << QStringLiteral("cut manifest") << QStringList{};
        QTest::newRow("a manifest that is no object") << QStringLiteral("list manifest") << QStringList{};
        QTest::newRow("a link among the manifests") << QStringLiteral("linked manifest") << QStringList{};
        QTest::newRow("no manifests folder") << QStringLiteral("no manifests") << QStringList{};
        // One young partial file withdraws the whole offer, including the old orphan d. The fresh
        // but complete digest file f in the base store does not have that effect.
        QTest::newRow("a partial file being written") << QStringLiteral("fresh partial") << QStringList{};
        QTest::newRow("no blobs folder") << QStringLiteral("no blobs") << QStringList{};
        // Differs from the missing folder above: the folder is there but names nothing, so a, b
        // and c become orphans beside d.
        QTest::newRow("no manifest at all: every old digest file")
            << QStringLiteral("empty manifests") << QStringList{digest('a'), digest('b'), digest('c'), digest('d')};
        // Permission bits do not stop root from writing, so the row would not hold there and is
        // left out.
        if (::geteuid() != 0)
            QTest::newRow("a store we cannot write") << QStringLiteral("read-only blobs") << QStringList{};
    }
    void leftoverScan()
    {
        QFETCH(QString, change);
        QFETCH(QStringList, offered);
        QTemporaryDir dir;
        const QString root = dir.path();
        buildStore(root);
        const QString manifests = root + QStringLiteral("/manifests/registry.ollama.ai/library/");
        // The first 40 bytes of the indented JSON stop inside the config's digest, so the file
        // neither parses nor shows which blob it needs.
        if (change == QLatin1String("cut manifest"))
            writeFile(manifests + QStringLiteral("gemma3/1b"), manifest(digest('d'), {}).left(40));
        else if (change == QLatin1String("list manifest"))
            writeFile(manifests + QStringLiteral("gemma3/1b"), "[]");
        else if (change == QLatin1String("linked manifest"))
            QVERIFY(
                QFile::link(manifests + QStringLiteral("llama3.2/3b"), manifests + QStringLiteral("llama3.2/latest")));
        else if (change == QLatin1String("no manifests"))
            QVERIFY(QDir(root + QStringLiteral("/manifests")).removeRecursively());
        else if (change == QLatin1String("empty manifests"))
            QVERIFY(QFile::remove(manifests + QStringLiteral("llama3.2/3b")));
        else if (change == QLatin1String("fresh partial"))
            writeFile(root + QStringLiteral("/blobs/") + digest('9') + QStringLiteral("-partial-0"), "x", 30s);
        else if (change == QLatin1String("no blobs"))
            QVERIFY(QDir(root + QStringLiteral("/blobs")).removeRecursively());
        else if (change == QLatin1String("read-only blobs"))
            QVERIFY(
                QFile::setPermissions(root + QStringLiteral("/blobs"), QFileDevice::ReadOwner | QFileDevice::ExeOwner));

        const LeftoverScan scan = OllamaService::scanLeftoverDownloads(root);
        QStringList names;
        qint64 bytes = 0;
        for (const QString &path : scan.files) {
            // Checks that the scan returns full paths directly inside the blobs folder, as the
            // name comparison below would not notice another folder.
            QCOMPARE(QFileInfo(path).absolutePath(), root + QStringLiteral("/blobs"));
            names.append(QFileInfo(path).fileName());
            // Summed from the files on disk: 1000 for the base store, 3 × 4 + 1000 = 1012 with no
            // manifest, and 0 when nothing is offered.
            bytes += QFileInfo(path).size();
        }
        // The order in which the scan finds files is not checked; sorting lines the names up with
        // the rows, which list digests alphabetically.
        names.sort();
        QCOMPARE(names, offered);
        QCOMPARE(scan.bytes, bytes);
        // Gives back the write permission that the read-only row took away, without which the
        // temporary folder could not be emptied on destruction.
        QFile::setPermissions(root + QStringLiteral("/blobs"),
                              QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);
    }

    void deletionRemovesSingleFilesOnly()
    {
        QTemporaryDir dir;
        const QString blobs = dir.path() + QStringLiteral("/blobs/");
        buildStore(dir.path());
        // The regular file comes last on purpose of order: the folder, the link and the missing
        // path before it must not stop its removal.
        OllamaService::deleteFiles(
            {blobs + digest('1'), blobs + digest('2'), blobs + QStringLiteral("gone"), blobs + digest('d')});
        QVERIFY(!QFileInfo::exists(blobs + digest('d')));
        QVERIFY(QFileInfo(blobs + digest('1')).isDir());
        // The link's target d has just been deleted, so exists() would follow the link and say
        // false; isSymLink looks at the link itself.
        QVERIFY(QFileInfo(blobs + digest('2')).isSymLink());
        QVERIFY(QFileInfo::exists(blobs + digest('a')));
    }

    void theSuggestionsAreNineKnownTags()
    {
        const QList<SuggestedOllamaModel> &all = SuggestedOllamaModel::all();
        // Comes first because first(), last() and at(1) below need a list that is long enough.
        QCOMPARE(all.size(), 9);
        QCOMPARE(all.first().id, QStringLiteral("gemma4:26b"));
        QCOMPARE(all.last().id, QStringLiteral("gemma3:27b"));
        QCOMPARE(all.at(1).display, QStringLiteral("Gemma 4 \u00b7 12B (QAT)"));
        for (const SuggestedOllamaModel &model : all)
            QVERIFY2(!model.blurb.contains(QLatin1String("Mac")), qPrintable(model.blurb));
    }
};

// Runs the tests under a QCoreApplication, which gives the awaited tasks an event loop without
// needing a display.
QTEST_GUILESS_MAIN(TestOllamaManagement)
#include "tst_ollamamanagement.moc"
