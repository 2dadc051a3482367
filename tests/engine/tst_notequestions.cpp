/*
 * Checks the questions suggested from a user's notes: excerpts of indexed notes go to a model, its
 * reply is parsed into a few questions, and these are cached for one set of bases and one day.
 * Fixture joins the store, the settings, a local model server and a clock that the tests move by
 * hand. A test queues a server reply before the load that will use it, makes a NoteQuestions,
 * calls loadAndWait, and compares the questions, the number of requests and the cached entry. The
 * last test takes the same path through the view model, with a scripted service instead of the
 * server.
 */
#include "engineharness.h"
#include "fakehttpserver.h"
#include "knowledgestore.h"
#include "notequestiongenerator.h"
#include "notequestions.h"
#include "openaicompatibleservice.h"
#include "searchindex.h"
#include "userdefaults.h"

#include <QDir>
#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QRegularExpression>
#include <QSettings>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>

namespace {

const QString notesId = QStringLiteral("11111111-1111-1111-1111-111111111111");
const QString workId = QStringLiteral("22222222-2222-2222-2222-222222222222");

// One streamed chat-completions reply that says `text`, in two deltas.
FakeResponse replySaying(const QString &text)
{
    // Wraps a part of the text as one server-sent event: a "data: " line with the JSON, closed by
    // a blank line. Without the blank line the client could not tell where the event ends.
    const auto delta = [](const QString &part) {
        const QJsonObject chunk{
            {QStringLiteral("choices"),
             QJsonArray{QJsonObject{{QStringLiteral("delta"), QJsonObject{{QStringLiteral("content"), part}}}}}}};
        return "data: " + QJsonDocument(chunk).toJson(QJsonDocument::Compact) + "\n\n";
    };
    // Splitting in the middle puts the JSON array into two events, so a client that parses each
    // delta by itself fails. For an odd length the second part is the longer one: 5 characters
    // give 2 and 3. Other tests hold or cut the stream after the first event.
    const qsizetype half = text.size() / 2;
    return FakeResponse::stream({delta(text.left(half)), delta(text.mid(half)),
                                 "data: {\"choices\":[{\"delta\":{},\"finish_reason\":\"stop\"}]}\n\n",
                                 "data: [DONE]\n\n"});
}

QString longNote(const QString &subject)
{
    QStringList lines;
    // Twelve sentences make the note long enough to serve as an excerpt; nothingToAskAbout shows
    // that a single short line is not. The subject in each line shows which note an excerpt came
    // from.
    for (int i = 0; i < 12; ++i)
        lines.append(
            QStringLiteral("The %1 launch moves to March %2 after the review with Dana.").arg(subject).arg(i + 1));
    return lines.join(QLatin1Char('\n'));
}

// The messages of a chat-completions request: role and content.
QList<std::pair<QString, QString>> messagesOf(const RecordedRequest &request)
{
    QList<std::pair<QString, QString>> messages;
    for (const QJsonValue &value :
         QJsonDocument::fromJson(request.body).object().value(QStringLiteral("messages")).toArray()) {
        const QJsonObject message = value.toObject();
        messages.append(
            {message.value(QStringLiteral("role")).toString(), message.value(QStringLiteral("content")).toString()});
    }
    return messages;
}

// Two knowledge bases of notes in folders of the test's own, indexed in the process's index,
// and a model server on loopback.
struct Fixture {
    QTemporaryDir notes;
    QTemporaryDir work;
    // Must stay above defaults: members are initialised in the order they are declared, and
    // defaults takes its file path from this folder.
    QTemporaryDir home;
    UserDefaults defaults{home.filePath(QStringLiteral("Velnora.conf"))};
    KnowledgeStore knowledge;
    FakeHttpServer server;
    // The clock that NoteQuestions reads through the function given in make(). Adding a day to it
    // makes a cached entry old without waiting.
    QDateTime now = QDateTime(QDate(2026, 12, 21), QTime(9, 30));
    // Counts how often the factory in make() was asked for a service, which shows a generation
    // being started even where no request reached the server.
    int clients = 0;

    Fixture()
    {
        write(notes, QStringLiteral("plans/acme.md"), longNote(QStringLiteral("Acme app beta")));
        write(work, QStringLiteral("orbit.md"), longNote(QStringLiteral("Orbit")));
        // The store knows just Notes at first, while both folders are indexed right away. So
        // addWork() changes the set of bases and nothing else.
        knowledge.setBases({base(notesId, QStringLiteral("Notes"), notes.path())});
        for (const SearchIndex::Source &source : sources(true))
            SearchIndex::shared().index(source);
    }

    static KnowledgeBase base(const QString &id, const QString &name, const QString &root)
    {
        return KnowledgeBase{QUuid(id), name, root, 1};
    }
    QList<SearchIndex::Source> sources(bool both) const
    {
        // The same ids and folders as in the store, which lets a test compute the signature it
        // expects in the cache.
        QList<SearchIndex::Source> list{{notesId, QStringLiteral("Notes"), notes.path()}};
        if (both)
            list.append({workId, QStringLiteral("Work"), work.path()});
        return list;
    }
    void addWork()
    {
        knowledge.setBases(
            {base(notesId, QStringLiteral("Notes"), notes.path()), base(workId, QStringLiteral("Work"), work.path())});
    }
    static void write(const QTemporaryDir &dir, const QString &relative, const QString &text)
    {
        const QString path = dir.filePath(relative);
        QDir().mkpath(QFileInfo(path).absolutePath());
        QFile file(path);
        QVERIFY(file.open(QIODevice::WriteOnly));
        file.write(text.toUtf8());
    }

    std::unique_ptr<NoteQuestions> make()
    {
        // Both functions capture this fixture, so it has to outlive the object returned; the tests
        // declare it first for that reason. A second call stands for a restart: a new object over
        // the same settings file.
        return std::make_unique<NoteQuestions>(
            knowledge, defaults,
            [this]() -> AIServicePtr {
                ++clients;
                return std::make_shared<OpenAICompatibleService>(QStringLiteral("sk-test"), server.baseUrl(),
                                                                 QStringLiteral("gpt-test"),
                                                                 QStringLiteral("gpt-test"));
            },
            [this] { return now; });
    }
    // Loads and waits for the generation it starts to end.
    [[nodiscard]] bool loadAndWait(NoteQuestions &questions)
    {
        // The spy has to exist before load(), or a signal sent early would be missed. If no
        // generation is running after load(), the cache served or there was nothing to ask, and
        // waiting would just run into the 20 seconds.
        QSignalSpy finished(&questions, &NoteQuestions::generationFinished);
        questions.load();
        return questions.isGenerating() ? finished.wait(20000) : true;
    }
};

}  // namespace

class TestNoteQuestions : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void initTestCase()
    {
        prepareEngineTests();
    }

    void signature_data()
    {
        QTest::addColumn<QStringList>("ids");
        QTest::addColumn<QString>("signature");
        // The ids are sorted and joined with a comma, then come a bar and the date. Sorting makes
        // the order of the bases irrelevant, so rearranging them does not cost a new request.
        const QString both
            = QStringLiteral("11111111-1111-1111-1111-111111111111,22222222-2222-2222-2222-222222222222|2026-03-04");
        QTest::newRow("in order") << QStringList{notesId, workId} << both;
        QTest::newRow("the other way round") << QStringList{workId, notesId} << both;
        QTest::newRow("lower-case ids") << QStringList{workId.toLower(), notesId} << both;
        QTest::newRow("one") << QStringList{workId}
                             << QStringLiteral("22222222-2222-2222-2222-222222222222|2026-03-04");
    }
    void signature()
    {
        QFETCH(QStringList, ids);
        QFETCH(QString, signature);
        QList<SearchIndex::Source> sources;
        // Name and folder are the same for each source and do not appear in the expected text: the
        // ids and the day alone make up the signature.
        for (const QString &id : ids)
            sources.append({id, QStringLiteral("base"), QStringLiteral("/notes")});
        QCOMPARE(NoteQuestions::signature(sources, QDate(2026, 3, 4)), signature);
    }

    void theRequestNumbersItsExcerpts()
    {
        const QString message
            = NoteQuestionGenerator::userMessage({{QStringLiteral("a/plan.md"), QStringLiteral("First text")},
                                                  {QStringLiteral("b.md"), QStringLiteral("Second")}});
        // The number asked for follows the number of excerpts, here two. The path stands in
        // brackets after the running number, and a blank line parts the excerpts.
        QCOMPARE(message,
                 QStringLiteral("Excerpt 1 (a/plan.md):\nFirst text\n\nExcerpt 2 (b.md):\nSecond\n\n"
                                "Now give 2 questions as a JSON array."));
        QVERIFY(NoteQuestionGenerator::systemPrompt.startsWith(QStringLiteral(
            "You write questions a person would ask an assistant about their OWN notes.\n\nRules:\n - ")));
        // Seven line breaks make eight lines: the opening sentence, a blank line, "Rules:" and
        // five more. The check below shows that no line break follows the last one.
        QCOMPARE(NoteQuestionGenerator::systemPrompt.count(QLatin1Char('\n')), 7);
        QVERIFY(
            NoteQuestionGenerator::systemPrompt.endsWith(QStringLiteral(" - Return ONLY a JSON array of strings.")));
    }

    // Asked once a day for one set of bases: a second open the same day, also after a restart,
    // reads the cache; the next day and a new base ask again.
    void onceADayPerSetOfBases()
    {
        Fixture f;
        // The reply tries the parser: it comes in a code fence, the second question has spaces
        // around it, and there are four. Three trimmed ones are kept, although the request asked
        // for one.
        f.server.enqueue(
            replySaying(QStringLiteral("```json\n[\"When does the Acme app beta launch?\", \" Who reviewed it? \", "
                                       "\"Which month?\", \"A fourth?\"]\n```")));
        std::unique_ptr<NoteQuestions> questions = f.make();
        QSignalSpy changed(questions.get(), &NoteQuestions::questionsChanged);
        QVERIFY(f.loadAndWait(*questions));
        const QStringList three{QStringLiteral("When does the Acme app beta launch?"),
                                QStringLiteral("Who reviewed it?"), QStringLiteral("Which month?")};
        QCOMPARE(questions->questions(), three);
        // The two deltas must not be published one by one: the list changes once, when the reply
        // is complete.
        QCOMPARE(changed.size(), 1);
        QCOMPARE(f.server.requests().size(), 1);
        const QList<std::pair<QString, QString>> messages = messagesOf(f.server.requests().first());
        QCOMPARE(messages.size(), 2);
        QCOMPARE(messages[0], std::make_pair(QStringLiteral("system"), NoteQuestionGenerator::systemPrompt));
        QCOMPARE(messages[1].first, QStringLiteral("user"));
        // Notes is the one base in the store now, so Work gives no excerpt although it is indexed.
        // One excerpt makes the request ask for "1 questions"; the wording has no singular.
        QVERIFY(messages[1].second.startsWith(QStringLiteral("Excerpt 1 (plans/acme.md):\nThe Acme app beta launch")));
        QVERIFY(messages[1].second.endsWith(QStringLiteral("\n\nNow give 1 questions as a JSON array.")));
        QVERIFY(!QJsonDocument::fromJson(f.server.requests().first().body).object().contains(QStringLiteral("tools")));

        // Again today, and after a restart: no request, no new client.
        QVERIFY(f.loadAndWait(*questions));
        // The new object starts without questions in memory, so the three it shows must come from
        // the settings file.
        questions = f.make();
        QVERIFY(f.loadAndWait(*questions));
        QCOMPARE(questions->questions(), three);
        QCOMPARE(f.server.requests().size(), 1);
        QCOMPARE(f.clients, 1);

        // The next day asks again.
        f.now = f.now.addDays(1);
        f.server.enqueue(replySaying(QStringLiteral("[\"What moved to March?\"]")));
        QVERIFY(f.loadAndWait(*questions));
        QCOMPARE(f.server.requests().size(), 2);
        QCOMPARE(questions->questions(), QStringList{QStringLiteral("What moved to March?")});

        // So does a new base, that day.
        f.addWork();
        f.server.enqueue(replySaying(QStringLiteral("[\"When does Orbit launch?\", \"Who is Dana?\"]")));
        QVERIFY(f.loadAndWait(*questions));
        QCOMPARE(f.server.requests().size(), 3);
        QVERIFY(messagesOf(f.server.requests().last())[1].second.endsWith(
            QStringLiteral("Now give 2 questions as a JSON array.")));
        // The newest entry has replaced those before it: the signature names both bases and the
        // second day, and the questions are the ones from the last reply.
        const QJsonObject cache = QJsonDocument::fromJson(*f.defaults.data(NoteQuestions::cacheKey)).object();
        QCOMPARE(cache.value(QStringLiteral("signature")).toString(),
                 NoteQuestions::signature(f.sources(true), QDate(2026, 12, 22)));
        QCOMPARE(cache.value(QStringLiteral("questions")).toArray(),
                 QJsonArray({QStringLiteral("When does Orbit launch?"), QStringLiteral("Who is Dana?")}));
    }

    // A generation that yields nothing writes nothing and keeps the questions held before; the
    // next load asks again.
    void nothingMadeNothingKept()
    {
        Fixture f;
        f.server.enqueue(replySaying(QStringLiteral("[\"Earlier question?\"]")));
        std::unique_ptr<NoteQuestions> questions = f.make();
        QVERIFY(f.loadAndWait(*questions));
        // Compared byte for byte after each failure, so a rewrite with the same questions but a
        // new signature would be noticed too.
        const QByteArray cached = *f.defaults.data(NoteQuestions::cacheKey);

        f.now = f.now.addDays(1);
        // Some text, then the connection drops.
        FakeResponse cut = replySaying(QStringLiteral("[\"Half a"));
        // Keeps the first delta alone. The reply then has no finish reason and no [DONE], and the
        // text that did arrive stops inside the array.
        cut.chunks = cut.chunks.mid(0, 1);
        f.server.enqueue(cut.endingWith(FakeResponse::Ending::Cut));
        QVERIFY(f.loadAndWait(*questions));
        QCOMPARE(questions->questions(), QStringList{QStringLiteral("Earlier question?")});
        QCOMPARE(*f.defaults.data(NoteQuestions::cacheKey), cached);

        // Still the same day: this load asks again, so the failed one was not remembered as the
        // day's attempt. The reply arrives complete this time but holds no array, and it must have
        // the same effect as a dropped connection.
        f.server.enqueue(replySaying(QStringLiteral("Sorry, I cannot help with that.")));
        QVERIFY(f.loadAndWait(*questions));
        QCOMPARE(f.server.requests().size(), 3);
        QCOMPARE(questions->questions(), QStringList{QStringLiteral("Earlier question?")});
        QCOMPARE(*f.defaults.data(NoteQuestions::cacheKey), cached);
    }

    void oneGenerationAtATime()
    {
        Fixture f;
        FakeResponse held = replySaying(QStringLiteral("[\"Late question?\"]"));
        // Holding back the first event keeps the generation running for as long as the test needs,
        // so the loads below surely fall into it.
        held.chunks.first().held = true;
        f.server.enqueue(held);
        std::unique_ptr<NoteQuestions> questions = f.make();
        QSignalSpy finished(questions.get(), &NoteQuestions::generationFinished);
        questions->load();
        // Waits until the request has reached the server. From there on the generation is known to
        // be under way.
        QTRY_COMPARE_WITH_TIMEOUT(f.server.heldCount(), 1, 20000);
        questions->load();
        questions->load();
        // The two extra loads made no client. The request count after the release shows that they
        // were not put off until later either.
        QCOMPARE(f.clients, 1);
        f.server.release();
        QVERIFY(finished.wait(20000));
        QCOMPARE(f.server.requests().size(), 1);
        QCOMPARE(questions->questions(), QStringList{QStringLiteral("Late question?")});
    }

    // Without a base nothing is asked and nothing cleared; notes without a long enough chunk
    // make no request either.
    void nothingToAskAbout()
    {
        Fixture f;
        // With no base there is nothing to take excerpts from, and load() ends before it asks for
        // a client.
        f.knowledge.setBases({});
        std::unique_ptr<NoteQuestions> questions = f.make();
        QVERIFY(f.loadAndWait(*questions));
        QCOMPARE(f.clients, 0);

        QTemporaryDir empty;
        Fixture::write(empty, QStringLiteral("short.md"), QStringLiteral("Too short to ask about.\n"));
        const QString id = QStringLiteral("33333333-3333-3333-3333-333333333333");
        f.knowledge.setBases({Fixture::base(id, QStringLiteral("Short"), empty.path())});
        // The note is indexed like the others, so its length is what keeps it out and not its
        // absence from the index.
        SearchIndex::shared().index({id, QStringLiteral("Short"), empty.path()});
        QVERIFY(f.loadAndWait(*questions));
        QCOMPARE(f.server.requests().size(), 0);
        QVERIFY(questions->questions().isEmpty());
        // An empty result is not cached. A cached one would match for the rest of the day and keep
        // a note written later from being asked about.
        QVERIFY(!f.defaults.contains(NoteQuestions::cacheKey));
    }

    // An entry that cannot be read counts as a miss, and is kept beside before it is replaced.
    void anUnreadableEntryIsKeptAside_data()
    {
        QTest::addColumn<QString>("stored");
        QTest::newRow("not JSON") << QStringLiteral("questions of yesterday");
        // Valid JSON with a signature that would not match anyway. It still counts as unreadable,
        // not as an entry of another day, because the questions are numbers.
        QTest::newRow("questions not texts") << QStringLiteral(R"({"signature": "x", "questions": [1, 2]})");
        QTest::newRow("no signature") << QStringLiteral(R"({"questions": ["Q?"]})");
    }
    void anUnreadableEntryIsKeptAside()
    {
        QFETCH(QString, stored);
        Fixture f;
        // The entry has to be there before the first load, which reads it and finds it unusable.
        f.defaults.setString(NoteQuestions::cacheKey, stored);
        f.server.enqueue(replySaying(QStringLiteral("[\"Fresh question?\"]")));
        std::unique_ptr<NoteQuestions> questions = f.make();
        QVERIFY(f.loadAndWait(*questions));
        QCOMPARE(questions->questions(), QStringList{QStringLiteral("Fresh question?")});
        // Opens the settings file directly, since the name of the entry set aside carries a time
        // stamp and can be found by pattern alone.
        QSettings file(f.defaults.filePath(), QSettings::IniFormat);
        const QStringList aside = file.allKeys().filter(
            QRegularExpression(QStringLiteral("^Velnora\\.noteQuestions\\.unreadable-\\d{8}T\\d{6}Z$")));
        QCOMPARE(aside.size(), 1);
        // The text is kept exactly as it was, so nothing of the unreadable entry is lost when the
        // fresh one takes its key.
        QCOMPARE(f.defaults.string(aside.first()), std::optional<QString>(stored));
        // A readable entry of another day is simply replaced.
        f.now = f.now.addDays(1);
        f.server.enqueue(replySaying(QStringLiteral("[\"Next question?\"]")));
        QVERIFY(f.loadAndWait(*questions));
        QCOMPARE(QSettings(f.defaults.filePath(), QSettings::IniFormat)
                     .allKeys()
                     .filter(QStringLiteral("unreadable"))
                     .size(),
                 1);
    }

    // The view model is the entrance: the empty chat calls it and reads its questions.
    void theViewModelLoadsAndPublishes()
    {
        EngineHarness engine;
        QTemporaryDir notes;
        Fixture::write(notes, QStringLiteral("plan.md"), longNote(QStringLiteral("Harbor")));
        engine.knowledge.setBases({Fixture::base(notesId, QStringLiteral("Notes"), notes.path())});
        SearchIndex::shared().index({notesId, QStringLiteral("Notes"), notes.path()});
        // Set before the load, as the date goes into the signature of the cached entry.
        engine.now = QDateTime(QDate(2026, 12, 21), QTime(8, 0));
        engine.service->enqueue(ScriptedReply().text(QStringLiteral("[\"When does Harbor launch?\"]")).turnComplete());
        // Watches the view model and not NoteQuestions, to show that the change is passed on to
        // whoever displays the questions.
        QSignalSpy changed(engine.viewModel.get(), &CommandBarViewModel::noteQuestionsChanged);
        engine.viewModel->loadNoteQuestions();
        QVERIFY(changed.wait(20000));
        QCOMPARE(engine.viewModel->noteQuestions(), QStringList{QStringLiteral("When does Harbor launch?")});
        QCOMPARE(engine.service->requests().size(), 1);
        QVERIFY(engine.service->requests().first().tools.isEmpty());
        // The second call is answered from the cache: one reply was queued, and the number of
        // requests stays at one.
        engine.viewModel->loadNoteQuestions();
        QCOMPARE(engine.service->requests().size(), 1);
        QVERIFY(engine.defaults.contains(NoteQuestions::cacheKey));
    }
};

QTEST_GUILESS_MAIN(TestNoteQuestions)
#include "tst_notequestions.moc"
