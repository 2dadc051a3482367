/*
 * Drives whole wiki builds and updates through KnowledgeStore, with a scripted model server on
 * loopback in place of a real one. A test describes model rounds as JSON arrays, the helpers turn
 * them into streamed chat replies, and the store runs the tool calls in them and sends the results
 * back in its next request. The tests then check the recorded requests, the progress and status
 * lines, and the files on disk. Runs are asynchronous, so a test waits for a state, often with a
 * reply held back, before it looks.
 */
#include "fakehttpserver.h"
#include "knowledgestore.h"
#include "offlinedefaults.h"
#include "settingsstore.h"
#include "userdefaults.h"
#include "virtualclock.h"
#include "wikiingestservice.h"

#include <QDir>
#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QNetworkProxy>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QtTest>

using namespace std::chrono_literals;

namespace {

// One line of a streamed chat reply: compact JSON closed by a newline, which is what separates the
// chunks in this format. The closing chunk also carries the reason for stopping.
QByteArray line(const QJsonObject &message, bool done)
{
    QJsonObject chunk{{QStringLiteral("model"), QStringLiteral("llama3.2")},
                      {QStringLiteral("message"), message},
                      {QStringLiteral("done"), done}};
    if (done)
        chunk.insert(QStringLiteral("done_reason"), QStringLiteral("stop"));
    return QJsonDocument(chunk).toJson(QJsonDocument::Compact) + '\n';
}

QJsonObject assistant(const QString &text, const QJsonArray &calls = {})
{
    QJsonObject message{{QStringLiteral("role"), QStringLiteral("assistant")}, {QStringLiteral("content"), text}};
    // The key is left out when there are no calls, so a plain text message has no empty tool list.
    if (!calls.isEmpty())
        message.insert(QStringLiteral("tool_calls"), calls);
    return message;
}

// A tool call as a round lists it: its name and its arguments, an object or any text.
QJsonObject call(const QString &name, const QJsonValue &arguments = QJsonObject())
{
    return QJsonObject{{QStringLiteral("name"), name}, {QStringLiteral("arguments"), arguments}};
}

// One reply of the local model server for a round: its items are texts said and tool calls.
QList<QByteArray> roundLines(const QJsonArray &round)
{
    // Texts become lines of their own in the order given, while the calls are gathered into a
    // single line after them. The closing line is empty and marked done. A round of one text and
    // two calls thus gives three lines, and an empty round gives just the closing one.
    QList<QByteArray> lines;
    QJsonArray calls;
    for (const QJsonValue &item : round) {
        if (item.isString()) {
            lines.append(line(assistant(item.toString()), false));
            continue;
        }
        calls.append(QJsonObject{{QStringLiteral("function"), item}});
    }
    if (!calls.isEmpty())
        lines.append(line(assistant(QString(), calls), false));
    lines.append(line(assistant(QString()), true));
    return lines;
}

FakeResponse reply(const QJsonArray &round)
{
    return FakeResponse::stream(roundLines(round), 0, "application/x-ndjson");
}

// The same, held back after its first line until the server's release().
FakeResponse heldReply(const QJsonArray &round)
{
    // The first line goes out at once. For a round with a single text or only calls, that line
    // holds the whole content and just the closing line is held, so the run stays inside the
    // round. An empty round has one line, and nothing of it is held.
    const QList<QByteArray> lines = roundLines(round);
    FakeResponse response = FakeResponse::stream({lines.first()}, 0, "application/x-ndjson");
    for (qsizetype i = 1; i < lines.size(); ++i)
        response.thenHeld(lines.at(i));
    return response;
}

QJsonObject bodyOf(const RecordedRequest &request)
{
    return QJsonDocument::fromJson(request.body).object();
}

QJsonArray messagesOf(const RecordedRequest &request)
{
    return bodyOf(request).value(QStringLiteral("messages")).toArray();
}

QString systemPromptOf(const RecordedRequest &request)
{
    // The system prompt is the first message of a request; the user's message follows at index 1.
    return messagesOf(request).at(0).toObject().value(QStringLiteral("content")).toString();
}

// The results the request hands back, in order.
QStringList toolResultsOf(const RecordedRequest &request)
{
    // A request repeats the conversation so far, so the results of earlier rounds are in the list
    // too, oldest first.
    QStringList results;
    for (const QJsonValue &message : messagesOf(request)) {
        if (message.toObject().value(QStringLiteral("role")).toString() == QLatin1String("tool"))
            results.append(message.toObject().value(QStringLiteral("content")).toString());
    }
    return results;
}

bool isUpdate(const RecordedRequest &request)
{
    // Updates and builds go to the same path and differ in their system prompt; a build's begins
    // with "You are a knowledge-base synthesiser".
    return systemPromptOf(request).startsWith(QLatin1String("You are a wiki curator"));
}

// Answers the model calls with the reply `answer` picks; the client's other requests get none.
FakeHttpServer::Responder chatResponder(std::function<FakeResponse(const RecordedRequest &)> answer)
{
    // The picker is moved into the returned function, which owns it from then on. Whatever the
    // picker captured by reference must still outlive the server's use of it.
    return [answer = std::move(answer)](const RecordedRequest &request) -> std::optional<FakeResponse> {
        if (request.path() != QLatin1String("/api/chat"))
            return std::nullopt;
        return answer(request);
    };
}

using Files = QMap<QString, QString>;

// Every file in a folder with its text.
Files filesIn(const QString &folder)
{
    // The map sorts by file name, so keys() can be compared with a sorted list, and two snapshots
    // are equal when names and texts both match.
    Files files;
    for (const QString &name : QDir(folder).entryList(QDir::Files | QDir::Hidden)) {
        QFile file(folder + QLatin1Char('/') + name);
        if (file.open(QIODevice::ReadOnly))
            files.insert(name, QString::fromUtf8(file.readAll()));
    }
    return files;
}

// Has to be longer than 150 characters, the length above which an answer starts an update. Tests
// cut it to 151 and 150 to stand on either side of that limit.
const QString longAnswer = QStringLiteral(
    "The API server listens on port 8080 and takes its settings from config.yaml; the health check lives at "
    "/health and answers within a second, as README.md says.");

// A base of notes, its store with a wiki folder of the test's own, a virtual clock for the
// status line, and the local model server of the settings on loopback.
struct Fixture {
    // Members are built in the order they are declared, and several depend on it: defaults needs
    // the path of home, settings reads defaults, and store takes the knowledge directory and the
    // clock.
    QTemporaryDir home;
    UserDefaults defaults{home.filePath(QStringLiteral("Velnora.conf"))};
    // The value matters less than the moment: as a member initialiser, the call runs after
    // defaults exists and before settings is built on it.
    bool offline = keepOffline(defaults);
    SettingsStore settings{defaults};
    QTemporaryDir notes;
    QTemporaryDir knowledgeDirectory;
    // Shared with the store, so a test can hold and advance the very clock the store sleeps on.
    std::shared_ptr<VirtualClock> clock = std::make_shared<VirtualClock>();
    KnowledgeStore store{KnowledgeStore::Environment{knowledgeDirectory.path(), {}, {}, {}, clock}};
    FakeHttpServer server;
    KnowledgeBase base{QUuid::createUuid(), QStringLiteral("Orbit"), notes.path(), 2};
    QStringList buildLines;
    QStringList statusLines;

    Fixture()
    {
        // The notes are on disk before the base is handed to the store. Tests look for the port
        // and the heading in tool results, so a change of these texts has to be made there too.
        writeNote(QStringLiteral("README.md"), QStringLiteral("# Orbit\nThe API server listens on port 8080.\n"));
        writeNote(QStringLiteral("config.yaml"), QStringLiteral("port: 8080\n"));
        store.setBases({base});
        store.setActiveKBId(base.id);
        settings.setSelectedBackend(AIBackend::ollama);
        settings.setOllamaBaseURL(server.baseUrl());
        settings.setOllamaModel(QStringLiteral("llama3.2"));
        // Connected after the setup, so both lists start empty and hold what the test itself sets
        // off. Each entry is the text at the moment of the signal, which keeps short-lived lines
        // that a later look at the store would miss.
        QObject::connect(&store, &KnowledgeStore::wikiBuildProgressChanged, &store,
                         [this] { buildLines.append(store.wikiBuildProgress()); });
        // A cleared status is recorded as "(none)", so a list shows when the line was taken away
        // and not just what it said.
        QObject::connect(&store, &KnowledgeStore::wikiUpdateStatusChanged, &store,
                         [this] { statusLines.append(store.wikiUpdateStatus().value_or(QStringLiteral("(none)"))); });
    }

    void writeNote(const QString &name, const QString &text)
    {
        QFile file(notes.filePath(name));
        QVERIFY(file.open(QIODevice::WriteOnly));
        file.write(text.toUtf8());
    }
    QString wiki() const
    {
        return WikiIngestService::wikiFolder(base.id, knowledgeDirectory.path());
    }
    // An earlier build's wiki: "API Endpoints" in api.md, and an overview.
    Files writeOldWiki()
    {
        // The file is named after the title passed in, but the page's listed title comes from its
        // heading. "API" therefore gives api.md with the title API Endpoints, and tests can reach
        // the same page by either name.
        for (const auto &[title, content] :
             {std::pair{QStringLiteral("API"), QStringLiteral("# API Endpoints\n\nGET /health.")},
              std::pair{QStringLiteral("Overview"), QStringLiteral("Orbit is a server.")}}) {
            if (WikiIngestService::writePage(title, content, base.id, knowledgeDirectory.path()))
                qFatal("old wiki not written");
        }
        return filesIn(wiki());
    }
    void queue(const QList<QJsonArray> &rounds)
    {
        // One reply per round, handed out in the order queued. A run that makes more model calls
        // than there are rounds has no scripted reply for the extra ones.
        for (const QJsonArray &round : rounds)
            server.enqueue(QStringLiteral("/api/chat"), reply(round));
    }
    QList<RecordedRequest> chats() const
    {
        QList<RecordedRequest> chats;
        for (const RecordedRequest &request : server.requests()) {
            if (request.path() == QLatin1String("/api/chat"))
                chats.append(request);
        }
        return chats;
    }
    // Folders beside the wiki that a rebuild uses for a while.
    QStringList leftovers() const
    {
        // The dot in the pattern matters: a folder called just "wiki" does not match, while one
        // with a suffix after a dot does. An empty list means a run has cleaned up after itself.
        return QDir(QFileInfo(wiki()).absolutePath())
            .entryList({QStringLiteral("wiki.*")}, QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot);
    }
    [[nodiscard]] bool buildAndWait()
    {
        // The wait relies on the store reporting a build as running by the time buildWiki returns;
        // otherwise it would end at once. False means the build was still running after 20
        // seconds.
        store.buildWiki(settings);
        return QTest::qWaitFor([this] { return !store.isWikiBuilding(); }, 20000);
    }
};

}  // namespace

class TestWikiRuns : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void initTestCase()
    {
        // A proxy set on the machine must not catch the requests to the loopback server.
        QNetworkProxy::setApplicationProxy(QNetworkProxy::NoProxy);
        // The price feed reads the process's own defaults.
        keepOffline(UserDefaults::standard());
    }

    void aBuildWritesPagesAndEndsWithTheirCount_data()
    {
        QTest::addColumn<QList<QJsonArray>>("rounds");
        QTest::addColumn<QString>("done");
        QTest::addColumn<QStringList>("written");
        QTest::addColumn<QStringList>("files");
        QTest::addColumn<int>("modelCalls");

        // A round without tool calls ends the run, so this build needs a single model call. With
        // no page written there is no index either.
        QTest::newRow("nothing written") << QList<QJsonArray>{{QStringLiteral("Nothing worth a page.")}}
                                         << QStringLiteral("Done \u2014 0 pages written") << QStringList()
                                         << QStringList() << 1;
        // Three calls: one round that reads, one that writes and one that only talks and so ends
        // the run. The index appears along with the first page.
        QTest::newRow("one page") << QList<QJsonArray>{{call(QStringLiteral("kb_list"))},
                                                       {call(QStringLiteral("write_wiki_page"),
                                                             QJsonObject{{"title", "Overview"},
                                                                         {"content", "Orbit serves an API."}})},
                                                       {QStringLiteral("The wiki is complete.")}}
                                  << QStringLiteral("Done \u2014 1 page written") << QStringList{"Overview"}
                                  << QStringList{"index.md", "overview.md"} << 3;
        // The count is of successful writes, not of files. Both titles share the slug data_models,
        // so two writes are reported while a single page is left beside the index.
        QTest::newRow("one title twice")
            << QList<QJsonArray>{{call(QStringLiteral("write_wiki_page"),
                                       QJsonObject{{"title", "Data Models"}, {"content", "First."}}),
                                  call(QStringLiteral("write_wiki_page"),
                                       QJsonObject{{"title", "data-models"}, {"content", "Second."}})},
                                 {}}
            << QStringLiteral("Done \u2014 2 pages written") << QStringList{"Data Models", "data-models"}
            << QStringList{"data_models.md", "index.md"} << 2;
    }

    void aBuildWritesPagesAndEndsWithTheirCount()
    {
        QFETCH(QList<QJsonArray>, rounds);
        QFETCH(QString, done);
        QFETCH(QStringList, written);
        QFETCH(QStringList, files);
        QFETCH(int, modelCalls);
        Fixture fixture;
        fixture.queue(rounds);

        QVERIFY(fixture.buildAndWait());
        QCOMPARE(fixture.store.wikiBuildProgress(), done);
        // The first line says "Building" because the base has no wiki yet; with one in place it
        // says "Rebuilding".
        QCOMPARE(fixture.buildLines.first(), QStringLiteral("Building wiki\u2026"));
        QCOMPARE(fixture.store.wikiBuildPagesWritten(), written);
        QCOMPARE(filesIn(fixture.wiki()).keys(), files);
        QCOMPARE(fixture.chats().size(), modelCalls);
        QCOMPARE(fixture.leftovers(), QStringList());
    }

    void aBuildTellsEachStepAndAnswersEachCall()
    {
        Fixture fixture;
        // One round mixes good and bad calls. A failing call does not end the build: its error
        // goes back to the model as that call's result, and the calls after it still run. The
        // title 7 is a number and so counts as a missing field.
        fixture.queue({{call(QStringLiteral("kb_list")),
                        call(QStringLiteral("kb_read_file"), QJsonObject{{"path", "README.md"}, {"line", "9"}}),
                        call(QStringLiteral("write_wiki_page"), QJsonObject{{"title", 7}, {"content", "x"}}),
                        call(QStringLiteral("write_wiki_page"), QStringLiteral("{not json")),
                        call(QStringLiteral("kb_list"), QStringLiteral("{not json")),
                        call(QStringLiteral("read_wiki_page"), QJsonObject{{"title", "Overview"}}),
                        call(QStringLiteral("write_wiki_page"),
                             QJsonObject{{"title", "Overview"}, {"content", "# Overview\n\nOrbit serves an API."}})},
                       {QStringLiteral("Done.")}});

        QVERIFY(fixture.buildAndWait());
        // A reading line is shown for calls that go on to fail as well, here the second kb_list
        // and the unknown tool. The two write calls with bad input leave no line, since "Wrote"
        // follows a page that was really written.
        QCOMPARE(fixture.buildLines,
                 (QStringList{"Building wiki\u2026", "Round 1 \u2014 reading and synthesising\u2026",
                              "Reading: kb_list\u2026", "Reading: kb_read_file\u2026", "Reading: kb_list\u2026",
                              "Reading: read_wiki_page\u2026", "Wrote \"Overview\"",
                              "Round 2 \u2014 reading and synthesising\u2026", "Done \u2014 1 page written"}));

        const QList<RecordedRequest> chats = fixture.chats();
        QCOMPARE(chats.size(), 2);
        const QString prompt = systemPromptOf(chats.at(0));
        QVERIFY(prompt.startsWith(QStringLiteral("You are a knowledge-base synthesiser. Your only job is to read the "
                                                 "source files in the knowledge base \"Orbit\" and produce")));
        QVERIFY(prompt.contains(QStringLiteral("## File tree\nOrbit/\n")));
        QVERIFY(prompt.endsWith(QStringLiteral("- Do not write a page solely listing file names \u2014 synthesise the "
                                               "content.")));
        QCOMPARE(messagesOf(chats.at(0)).at(1).toObject().value(QStringLiteral("content")).toString(),
                 QStringLiteral("Build the wiki for this knowledge base now."));
        // Reading and updating wiki pages are not offered to a build, which is why its call to
        // read_wiki_page comes back as an unknown tool.
        QStringList tools;
        for (const QJsonValue &tool : bodyOf(chats.at(0)).value(QStringLiteral("tools")).toArray())
            tools.append(tool.toObject().value(QStringLiteral("function")).toObject().value("name").toString());
        QCOMPARE(tools, (QStringList{"kb_search", "kb_read_file", "kb_list", "write_wiki_page"}));

        // The second request returns the results in the order of the calls, so index 6 belongs to
        // the last call.
        const QStringList results = toolResultsOf(chats.at(1));
        QCOMPARE(results.size(), 7);
        QVERIFY2(results.at(0).contains(QStringLiteral("README.md")), qPrintable(results.at(0)));
        // A line given as text is no line: the file is read from its start.
        QVERIFY2(results.at(1).contains(QStringLiteral("1| # Orbit")), qPrintable(results.at(1)));
        QCOMPARE(results.at(2), QStringLiteral("Error: write_wiki_page requires 'title' and 'content' fields"));
        // Arguments that are not JSON give this tool the same message as missing fields, while
        // kb_list reports the parse failure itself.
        QCOMPARE(results.at(3), QStringLiteral("Error: write_wiki_page requires 'title' and 'content' fields"));
        QCOMPARE(results.at(4), QStringLiteral("Error: could not parse tool input"));
        QCOMPARE(results.at(5), QStringLiteral("Unknown tool: read_wiki_page"));
        QCOMPARE(results.at(6), QStringLiteral("OK \u2014 page 'Overview' written successfully."));
    }

    void aBuildStopsAfterFifteenModelCalls()
    {
        Fixture fixture;
        // Each reply asks for another tool, so the model does not end the run and the limit on
        // rounds has to. Reaching it is a normal end with a count, not an error.
        fixture.server.setResponder(
            chatResponder([](const RecordedRequest &) { return reply({call(QStringLiteral("kb_list"))}); }));
        QVERIFY(fixture.buildAndWait());
        QCOMPARE(fixture.store.wikiBuildProgress(), QStringLiteral("Done \u2014 0 pages written"));
        QCOMPARE(fixture.chats().size(), 15);
        // The last round's result is in no request.
        QCOMPARE(toolResultsOf(fixture.chats().last()).size(), 14);
    }

    void aRebuildReplacesTheWikiOnlyOnceItIsComplete_data()
    {
        QTest::addColumn<bool>("writesAPage");
        QTest::newRow("a page written") << true;
        QTest::newRow("nothing written") << false;
    }

    void aRebuildReplacesTheWikiOnlyOnceItIsComplete()
    {
        QFETCH(bool, writesAPage);
        Fixture fixture;
        const Files old = fixture.writeOldWiki();
        const QJsonArray write{
            call(QStringLiteral("write_wiki_page"), QJsonObject{{"title", "Setup"}, {"content", "Run make."}})};
        // Holding the end of round 1 keeps the build open while the old wiki is compared. The
        // write call is already in the line that was sent; what is missing is the closing line.
        fixture.server.enqueue(QStringLiteral("/api/chat"), heldReply(writesAPage ? write : QJsonArray{"Nothing."}));
        // An empty round to end the run after the page is written. When nothing is written, round
        // 1 has no tool call and ends the run itself, so this reply is not used.
        fixture.queue({{}});

        // The queue may start the run at once, so the first round can already be announced on return.
        QStringList announced;
        const QMetaObject::Connection recording
            = connect(&fixture.store, &KnowledgeStore::wikiBuildProgressChanged, this,
                      [&] { announced.append(fixture.store.wikiBuildProgress()); });
        // The recording covers this one call: it is connected just before and cut right after, so
        // the first entry is what buildWiki announces itself.
        fixture.store.buildWiki(fixture.settings);
        disconnect(recording);
        QVERIFY(!announced.isEmpty());
        QCOMPARE(announced.first(), QStringLiteral("Rebuilding wiki\u2026"));
        // Once the server is holding the reply, round 1 is surely open, and the checks below do
        // not race with the run.
        QTRY_COMPARE_WITH_TIMEOUT(fixture.server.heldCount(), 1, 20000);
        // A second build while one runs changes nothing.
        fixture.store.buildWiki(fixture.settings);
        QCOMPARE(fixture.store.wikiBuildProgress(), QStringLiteral("Round 1 \u2014 reading and synthesising\u2026"));
        QCOMPARE(filesIn(fixture.wiki()), old);
        fixture.server.release();
        QTRY_VERIFY_WITH_TIMEOUT(!fixture.store.isWikiBuilding(), 20000);

        QCOMPARE(fixture.store.wikiBuildProgress(),
                 writesAPage ? QStringLiteral("Done \u2014 1 page written")
                             : QStringLiteral("Done \u2014 0 pages written"));
        // A finished build with pages replaces the folder as a whole: api.md and overview.md are
        // gone, not mixed with the new page. A build without pages counts as done too, but must
        // not swap a good wiki for an empty one.
        if (writesAPage) {
            QCOMPARE(filesIn(fixture.wiki()).keys(), (QStringList{"index.md", "setup.md"}));
            QCOMPARE(filesIn(fixture.wiki()).value("index.md"),
                     QStringLiteral("# Wiki Index\n\n- **Setup**: Run make."));
        } else {
            QCOMPARE(filesIn(fixture.wiki()), old);
        }
        QCOMPARE(fixture.chats().size(), writesAPage ? 2 : 1);
        QCOMPARE(fixture.leftovers(), QStringList());
    }

    void aRebuildThatFailsLeavesTheOldWikiWhole_data()
    {
        QTest::addColumn<bool>("refused");
        QTest::addColumn<int>("failingRound");
        QTest::newRow("no connection in round 1") << true << 1;
        QTest::newRow("connection cut in round 2 after a page") << false << 2;
    }

    void aRebuildThatFailsLeavesTheOldWikiWhole()
    {
        QFETCH(bool, refused);
        QFETCH(int, failingRound);
        Fixture fixture;
        const Files old = fixture.writeOldWiki();
        if (refused) {
            // Nothing listens on this port, so the first request is refused before the model has
            // said anything.
            fixture.settings.setOllamaBaseURL(QStringLiteral("http://127.0.0.1:%1").arg(FakeHttpServer::closedPort()));
        } else {
            // Round 1 writes a page in full; round 2 then sends one line of text and loses the
            // connection before the closing line. The new Overview has the same file name as an
            // old page, so a build writing straight into the live folder would show up in the
            // comparison.
            fixture.queue({{call(QStringLiteral("write_wiki_page"),
                                 QJsonObject{{"title", "Overview"}, {"content", "A new overview."}})}});
            fixture.server.enqueue(
                QStringLiteral("/api/chat"),
                FakeResponse::stream({roundLines({QStringLiteral("Half")}).first()}, 0, "application/x-ndjson")
                    .endingWith(FakeResponse::Ending::Cut));
        }

        QVERIFY(fixture.buildAndWait());
        QVERIFY2(fixture.store.wikiBuildProgress().startsWith(QStringLiteral("Error: ")),
                 qPrintable(fixture.store.wikiBuildProgress()));
        QVERIFY(fixture.buildLines.contains(
            QStringLiteral("Round %1 \u2014 reading and synthesising\u2026").arg(failingRound)));
        QCOMPARE(filesIn(fixture.wiki()), old);
        QCOMPARE(fixture.leftovers(), QStringList());
        // The list tells what the run wrote, not what the wiki holds: after the cut it still names
        // Overview, although that page was dropped with the failed build.
        QCOMPARE(fixture.store.wikiBuildPagesWritten(), refused ? QStringList() : QStringList{"Overview"});
    }

    void anAnswerLongerThan150CharactersUpdatesTheWiki_data()
    {
        QTest::addColumn<QString>("answer");
        QTest::addColumn<bool>("hasWiki");
        QTest::addColumn<bool>("updates");
        QTest::newRow("151 characters") << longAnswer.left(151) << true << true;
        QTest::newRow("150 characters") << longAnswer.left(150) << true << false;
        // The limit counts characters as a reader sees them. Each of these is a letter plus a
        // combining accent, so the string has a size of 300 but 150 characters, and does not start
        // an update.
        QTest::newRow("150 characters of two code points each")
            << QStringLiteral("e\u0301").repeated(150) << true << false;
        // The answer is long enough here, so the missing wiki alone is what prevents the update.
        QTest::newRow("no wiki") << longAnswer.left(151) << false << false;
    }

    void anAnswerLongerThan150CharactersUpdatesTheWiki()
    {
        QFETCH(QString, answer);
        QFETCH(bool, hasWiki);
        QFETCH(bool, updates);
        // left() returns the whole string when it is shorter than asked, so with a shorter text
        // the rows would no longer stand on both sides of the limit.
        QCOMPARE(longAnswer.size() >= 151, true);
        Fixture fixture;
        const Files old = hasWiki ? fixture.writeOldWiki() : Files();
        const QString merged = QStringLiteral("# API Endpoints\n\nGET /health. The server listens on port 8080.");
        // Search and read in round 1, write in round 2, and an empty round 3 to end the run. The
        // title is in lower case to show that pages are found regardless of case.
        fixture.queue(
            {{call(QStringLiteral("kb_search"), QJsonObject{{"query", "port"}}),
              call(QStringLiteral("read_wiki_page"), QJsonObject{{"title", "api endpoints"}})},
             {call(QStringLiteral("update_wiki_page"), QJsonObject{{"title", "api endpoints"}, {"content", merged}})},
             {}});
        // With the clock held, the closing status stays until the test advances time, so no real
        // seconds are spent waiting.
        fixture.clock->setHeld(true);

        fixture.store.updateWiki(QStringLiteral("Which port?"), answer, fixture.settings);
        // That nothing happens cannot be waited for directly, so a build serves as the marker. One
        // model call in total, and that one not an update, shows that no update ran before it.
        if (!updates) {
            // A build asked for next runs after any update of the base: it sees none before it.
            fixture.server.setResponder(chatResponder(
                [](const RecordedRequest &request) { return reply({isUpdate(request) ? "Updated." : "Built."}); }));
            QVERIFY(fixture.buildAndWait());
            QCOMPARE(fixture.chats().size(), 1);
            QVERIFY(!isUpdate(fixture.chats().first()));
            QCOMPARE(fixture.statusLines, QStringList());
            return;
        }
        // The store goes to sleep after showing its last status line, so a sleeper on the clock
        // means the update has finished its work.
        QTRY_COMPARE_WITH_TIMEOUT(fixture.clock->sleeping(), 1, 20000);
        // Reading a wiki page adds no status line; searching the source and updating a page do.
        QCOMPARE(fixture.statusLines,
                 (QStringList{"Searching source for \"port\"\u2026", "Wiki: updated \"api endpoints\""}));
        QCOMPARE(fixture.clock->requests(), (QList<std::chrono::milliseconds>{4000ms}));
        // Ends the four-second wait, after which the status is cleared.
        fixture.clock->advance();
        QCOMPARE(fixture.store.wikiUpdateStatus(), std::nullopt);

        // The page read under that title is the one written: api.md keeps its title.
        Files expected = old;
        // The index is expected to change along with the page, since its summary is taken from the
        // new text; the overview page stays as it was.
        expected.insert(QStringLiteral("api.md"), merged);
        expected.insert(QStringLiteral("index.md"),
                        QStringLiteral("# Wiki Index\n\n- **API Endpoints**: GET /health. The server listens on port "
                                       "8080.\n- **Overview**: Orbit is a server."));
        QCOMPARE(filesIn(fixture.wiki()), expected);

        const QList<RecordedRequest> chats = fixture.chats();
        QCOMPARE(chats.size(), 3);
        // The fifth to seventh lines of the prompt: the heading and the pages by their listed
        // titles, not by their file names.
        QCOMPARE(systemPromptOf(chats.at(0)).split(QLatin1Char('\n')).mid(4, 3),
                 (QStringList{"## Existing wiki pages", "- API Endpoints", "- Overview"}));
        QCOMPARE(messagesOf(chats.at(0)).at(1).toObject().value(QStringLiteral("content")).toString(),
                 QStringLiteral("A user asked the following question and received an answer from an AI assistant. "
                                "Determine if the answer contains factual claims about this knowledge base that are "
                                "not yet in the wiki or that correct/expand existing wiki content.\n\n## Question\n"
                                "Which port?\n\n## Answer\n")
                     + answer);
        // Index 1 is the page read, after the search result at 0. The model gets the raw text of
        // the file, heading included.
        QCOMPARE(toolResultsOf(chats.at(1)).at(1), old.value(QStringLiteral("api.md")));
        QCOMPARE(toolResultsOf(chats.at(2)).last(), QStringLiteral("OK \u2014 'api endpoints' updated."));
    }

    void anUpdateThatWritesNothingShowsNothingAfterwards()
    {
        Fixture fixture;
        const Files old = fixture.writeOldWiki();
        // None of these six calls changes the wiki: two reads, one of them for a page that does
        // not exist, two updates with bad input, a look at a source file, and a tool that belongs
        // to builds. The page titled API Endpoints is found as "api" too, the name its file has.
        fixture.queue({{call(QStringLiteral("read_wiki_page"), QJsonObject{{"title", "api"}}),
                        call(QStringLiteral("read_wiki_page"), QJsonObject{{"title", "Pricing"}}),
                        call(QStringLiteral("update_wiki_page"), QStringLiteral("{not json")),
                        call(QStringLiteral("update_wiki_page"), QJsonObject{{"title", "Overview"}}),
                        call(QStringLiteral("kb_read_file"), QJsonObject{{"path", "README.md"}}),
                        call(QStringLiteral("write_wiki_page"), QJsonObject{{"title", "X"}, {"content", "y"}})},
                       {QStringLiteral("The wiki already covers it.")}});

        fixture.store.updateWiki(QStringLiteral("What is Orbit?"), longAnswer, fixture.settings);
        QTRY_COMPARE_WITH_TIMEOUT(fixture.chats().size(), 2, 20000);
        // The line is cleared straight away when no page was updated. The clock was not asked for
        // a wait, unlike after a successful update, which leaves its line up for four seconds.
        QTRY_COMPARE_WITH_TIMEOUT(fixture.statusLines, (QStringList{"Verifying in README.md\u2026", "(none)"}), 20000);
        QCOMPARE(fixture.clock->requests(), QList<std::chrono::milliseconds>());

        const QStringList results = toolResultsOf(fixture.chats().at(1));
        QCOMPARE(results.size(), 6);
        QCOMPARE(results.at(0), old.value(QStringLiteral("api.md")));
        // The answer names the pages there are, so the model can try again with a title that
        // exists.
        QCOMPARE(results.at(1), QStringLiteral("Page 'Pricing' not found. Available pages: API Endpoints, Overview"));
        QCOMPARE(results.at(2), QStringLiteral("Error: could not parse tool input"));
        QCOMPARE(results.at(3), QStringLiteral("Error: update_wiki_page requires 'title' and 'content'"));
        QVERIFY2(results.at(4).contains(QStringLiteral("port 8080")), qPrintable(results.at(4)));
        QCOMPARE(results.at(5), QStringLiteral("Unknown tool: write_wiki_page"));
        QCOMPARE(filesIn(fixture.wiki()), old);
    }

    void anUpdateStopsAfterTenModelCalls()
    {
        Fixture fixture;
        fixture.writeOldWiki();
        // Tool calls without end, so the limit for updates has to stop the run. It is ten calls,
        // against fifteen for a build.
        fixture.server.setResponder(
            chatResponder([](const RecordedRequest &) { return reply({call(QStringLiteral("kb_list"))}); }));
        fixture.store.updateWiki(QStringLiteral("What is Orbit?"), longAnswer, fixture.settings);
        QTRY_COMPARE_WITH_TIMEOUT(fixture.statusLines, QStringList(), 20000);
        QTRY_COMPARE_WITH_TIMEOUT(fixture.chats().size(), 10, 20000);
        // A build after it starts only once the update has ended: its model call is the 11th.
        fixture.store.buildWiki(fixture.settings);
        QTRY_VERIFY_WITH_TIMEOUT(!fixture.store.isWikiBuilding(), 20000);
        // The same responder also keeps the build going up to its own limit: 10 calls of the
        // update and 15 of the build make 25. The calls at index 9 and 10 show where one run ends
        // and the other begins.
        QCOMPARE(fixture.chats().size(), 25);
        QCOMPARE(isUpdate(fixture.chats().at(9)), true);
        QCOMPARE(isUpdate(fixture.chats().at(10)), false);
    }

    void aBuildAndAnUpdateStartedTogetherRunOneAfterTheOther()
    {
        Fixture fixture;
        fixture.writeOldWiki();
        // The replies for the build alone, in order. Its first is held, so the update is asked for
        // and has to wait while the build is in the middle of a round.
        QList<FakeResponse> buildReplies{
            heldReply(
                {call(QStringLiteral("write_wiki_page"), QJsonObject{{"title", "Setup"}, {"content", "Run make."}})}),
            reply({}),
        };
        // Replies are picked by the kind of request and not by arrival, so a wrong order shows up
        // in the recorded requests instead of giving a run the other's reply. The list is captured
        // by reference because it is used up as the build goes on.
        fixture.server.setResponder(chatResponder([&buildReplies](const RecordedRequest &request) {
            return isUpdate(request) || buildReplies.isEmpty() ? reply({QStringLiteral("Nothing to add.")})
                                                               : buildReplies.takeFirst();
        }));

        fixture.store.buildWiki(fixture.settings);
        fixture.store.updateWiki(QStringLiteral("What is Orbit?"), longAnswer, fixture.settings);
        QTRY_COMPARE_WITH_TIMEOUT(fixture.server.heldCount(), 1, 20000);
        fixture.server.release();
        QTRY_COMPARE_WITH_TIMEOUT(fixture.chats().size(), 3, 20000);

        const QList<RecordedRequest> chats = fixture.chats();
        // Two build rounds and then the update: the update's request must not come between them,
        // although it was asked for before the build ended.
        QCOMPARE((QList<bool>{isUpdate(chats.at(0)), isUpdate(chats.at(1)), isUpdate(chats.at(2))}),
                 (QList<bool>{false, false, true}));
        QCOMPARE(fixture.store.wikiBuildProgress(), QStringLiteral("Done \u2014 1 page written"));
        // The update reads the wiki the build left.
        QVERIFY(systemPromptOf(chats.at(2)).contains(QStringLiteral("## Existing wiki pages\n- Setup\n\n")));
    }

    void removingTheBaseStopsItsBuild()
    {
        Fixture fixture;
        fixture.writeOldWiki();
        // The reply that contains the write call is kept open, so the base is removed while the
        // build is waiting on the model.
        fixture.server.enqueue(QStringLiteral("/api/chat"),
                               heldReply({call(QStringLiteral("write_wiki_page"),
                                               QJsonObject{{"title", "Setup"}, {"content", "Run make."}})}));
        fixture.store.buildWiki(fixture.settings);
        QTRY_COMPARE_WITH_TIMEOUT(fixture.server.heldCount(), 1, 20000);

        fixture.store.removeBase(fixture.base.id);
        fixture.server.release();
        QTRY_VERIFY_WITH_TIMEOUT(!fixture.store.isWikiBuilding(), 20000);
        // A cancelled build ends as an error and not as done with 0 pages. The page in the held
        // reply is not written, and no second round is asked for even though the server lets the
        // reply go.
        QCOMPARE(fixture.store.wikiBuildProgress(), QStringLiteral("Error: The wiki build was cancelled."));
        QCOMPARE(fixture.store.wikiBuildPagesWritten(), QStringList());
        QCOMPARE(fixture.chats().size(), 1);
        // The folder goes once the index is done with the base.
        QTRY_VERIFY_WITH_TIMEOUT(!QFileInfo::exists(QFileInfo(fixture.wiki()).absolutePath()), 20000);
    }

    void noBaseNoBuild()
    {
        Fixture fixture;
        fixture.store.setActiveKBId(std::nullopt);
        // The spy also catches a build that starts and ends at once, which a look at
        // isWikiBuilding afterwards would miss.
        QSignalSpy building(&fixture.store, &KnowledgeStore::isWikiBuildingChanged);
        fixture.store.buildWiki(fixture.settings);
        QCOMPARE(building.count(), 0);
        // Without an active base the call is dropped silently: no error text is left in the
        // progress line either.
        QCOMPARE(fixture.store.wikiBuildProgress(), QString());
    }
};

QTEST_GUILESS_MAIN(TestWikiRuns)
#include "tst_wikiruns.moc"
