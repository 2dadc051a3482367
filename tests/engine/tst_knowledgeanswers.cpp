/*
 * Runs the knowledge tools, and the answers built on them, through an engine with a scripted model
 * and note files in temporary folders. A test makes a harness, adds one or more NotesBase folders,
 * writes the notes and then indexes them, in that order, since a note must be on disk to be
 * indexed. Conversation tests queue the model's replies before asking, wait until the engine is
 * idle, and read both the requests the model got and the chat as stored. Tool tests leave the
 * model out and call a tool by name with raw input. Each test has its own harness and folders.
 */
#include "describemessages.h"
#include "engineharness.h"

#include <QCoroTask>
#include <QDir>
#include <QFile>
#include <QJsonDocument>
#include <QJsonObject>
#include <QtTest>

namespace {

// A base of notes in the test's own folder, known to the conversation's knowledge store and
// indexed in the process's index.
struct NotesBase {
    // QTemporaryDir removes the folder when the struct goes, so a NotesBase has to live as long as
    // the test uses its notes. It also makes the struct impossible to copy.
    QTemporaryDir folder;
    KnowledgeBase base;

    NotesBase(EngineHarness &engine, const QString &name = QStringLiteral("Notes"))
    {
        base = KnowledgeBase{QUuid::createUuid(), name, folder.path(), 0};
        // Appends to the bases already there instead of replacing them, so that a test can put two
        // side by side.
        QList<KnowledgeBase> bases = engine.knowledge.bases();
        bases.append(base);
        engine.knowledge.setBases(bases);
    }

    void write(const QString &relative, const QByteArray &bytes) const
    {
        const QString path = folder.filePath(relative);
        // The path may name folders that do not exist yet, such as "home/lease.md", and QFile does
        // not create them.
        QDir().mkpath(QFileInfo(path).absolutePath());
        QFile file(path);
        // A short write counts as a failure too. Ending the run here keeps a missing note from
        // looking like a search that found nothing.
        if (!file.open(QIODevice::WriteOnly) || file.write(bytes) != bytes.size())
            qFatal("cannot write %s", qPrintable(relative));
    }
    void index(EngineHarness &engine) const
    {
        // Goes through the store's own sources, so the index gets the same id and name the tools
        // will use, and picks this base by its root. Other bases in the store stay as they are and
        // need their own call.
        for (const SearchIndex::Source &source : engine.knowledge.searchSources()) {
            if (source.root == base.rootURL)
                engine.knowledge.searchIndex().index(source);
        }
    }
    QString id() const
    {
        // Citations carry the id in upper case without braces, while QUuid writes lower case.
        // Comparisons with a stored grounding would fail without the conversion.
        return base.id.toString(QUuid::WithoutBraces).toUpper();
    }
};

// A lease: line 2 holds the deposit, and 400 lines in all, more than one window shows.
QByteArray lease()
{
    QByteArray text = "# Lease\nThe deposit is three months of rent.\n";
    for (int i = 3; i <= 400; ++i)
        text += "Clause " + QByteArray::number(i) + " says nothing in particular here.\n";
    return text;
}

Citation citation(const QString &sourceId, const QString &path)
{
    // The line and the remaining fields keep their defaults, as looking up the file needs just the
    // base and the path.
    Citation cited;
    cited.sourceId = sourceId;
    cited.path = path;
    return cited;
}

QString json(const QJsonObject &object)
{
    return QString::fromUtf8(QJsonDocument(object).toJson(QJsonDocument::Compact));
}

QString run(EngineHarness &engine, const QString &name, const QString &input)
{
    // Blocks until the coroutine is done while the event loop goes on running, so a tool that
    // waits for events can finish.
    return QCoro::waitFor(engine.viewModel->executeTool(name, input));
}

std::optional<Grounding> storedGrounding(EngineHarness &engine)
{
    // Reads the chat as saved, so a grounding that was computed but not stored would be noticed.
    // The result is empty if the last message has no grounding, and a chat without messages ends
    // the run.
    const std::optional<ChatThread> chat = engine.savedChat(engine.activeChatId());
    if (!chat || chat->messages.isEmpty())
        qFatal("no stored chat");
    return chat->messages.last().grounding;
}

const QString notesReminder = QStringLiteral("You have not searched my notes yet.");

}  // namespace

class TestKnowledgeAnswers : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void initTestCase()
    {
        prepareEngineTests();
    }

    // The model searches, reads, and answers citing a line it was shown, one it was not, and a
    // quote that is in no note.
    // A cited file opens from the base the citation names, or, moved within its base since,
    // wherever the index finds it; a path out of the base opens nothing.
    void theFileBehindACitation()
    {
        EngineHarness engine;
        NotesBase notes(engine);
        notes.write(QStringLiteral("lease.md"), lease());
        // The citation below says "budget.md" without the folder, as if the note had been moved
        // into archive since. The direct path fails, and the index leads to the file.
        notes.write(QStringLiteral("archive/budget.md"), "# Budget\nTwelve thousand a year.\n");
        QTemporaryDir outside;
        QFile secret(outside.filePath(QStringLiteral("secret.md")));
        QVERIFY(secret.open(QIODevice::WriteOnly));
        // The file outside exists and can be read, so an empty result further down comes from its
        // place and not from a missing file.
        secret.write("private");
        secret.close();
        notes.index(engine);
        const CommandBarViewModel &model = *engine.viewModel;
        const QDir folder(notes.folder.path());

        // The expected URLs use the canonical path, because the system's temporary folder may be
        // reached through a symbolic link and the returned URL has links resolved.
        QCOMPARE(model.fileURL(citation(notes.id(), QStringLiteral("lease.md"))),
                 QUrl::fromLocalFile(folder.canonicalPath() + QStringLiteral("/lease.md")));
        QCOMPARE(model.fileURL(citation(notes.id(), QStringLiteral("budget.md"))),
                 QUrl::fromLocalFile(folder.canonicalPath() + QStringLiteral("/archive/budget.md")));
        // Builds a path that really leads from the base to the outside file. The check after it
        // makes sure the path climbs out, or the test would prove nothing.
        const QString escape = QDir(folder.path()).relativeFilePath(secret.fileName());
        QVERIFY(escape.startsWith(QStringLiteral("..")));
        QCOMPARE(model.fileURL(citation(notes.id(), escape)), std::nullopt);
        // An unknown base and a file no index entry has: neither the direct way nor the search
        // finds anything.
        QCOMPARE(model.fileURL(citation(QUuid::createUuid().toString(QUuid::WithoutBraces).toUpper(),
                                        QStringLiteral("missing.md"))),
                 std::nullopt);
    }

    void anAnswerIsGroundedInWhatTheToolsShowed()
    {
        EngineHarness engine{ToolDispatcher::Services{}};
        const NotesBase notes(engine);
        notes.write(QStringLiteral("home/lease.md"), lease());
        notes.index(engine);

        // The three replies are used up in order, one per request: a search, a read, and the final
        // text. The engine runs each tool call and sends the result back, which brings on the next
        // reply.
        engine.service->enqueue(ScriptedReply().toolCall(QStringLiteral("c1"), QStringLiteral("kb_search"),
                                                         json({{QStringLiteral("query"), QStringLiteral("deposit")}})));
        engine.service->enqueue(ScriptedReply().toolCall(
            QStringLiteral("c2"), QStringLiteral("kb_read_file"),
            json({{QStringLiteral("path"), QStringLiteral("home/lease.md")}, {QStringLiteral("line"), 2}})));
        engine.service->enqueue(ScriptedReply().text(
            QStringLiteral("The deposit is three months of rent (lease.md:2); the garden is in lease.md:390. "
                           "The lease says \"the landlord pays the heating costs\".")));
        engine.ask(QStringLiteral("How high is the deposit?"));
        QVERIFY(engine.waitUntilIdle());

        QCOMPARE(engine.service->streamCount(), 3);
        const QList<ChatMessage> sent = engine.service->requests().at(2).messages;
        // The third request ends with the search result, the assistant's call to read, and the
        // read result, so the search is third from the end.
        const QString searched = sent.at(sent.size() - 3).content;
        QVERIFY2(searched.startsWith(QLatin1String("1 passages for \"deposit\", best first.")), qPrintable(searched));
        QVERIFY(searched.contains(QLatin1String("\nhome/lease.md:2: The deposit is three months of rent.")));
        const QString read = sent.last().content;
        QVERIFY2(read.startsWith(QLatin1String("home/lease.md (lines 1-")), qPrintable(read.left(200)));
        QVERIFY(!read.contains(QLatin1String("\n390| ")));

        const std::optional<Grounding> grounding = storedGrounding(engine);
        QVERIFY(grounding);
        // The answer said just "lease.md"; the stored citations carry the full path within the
        // base. The last field tells whether the line was shown to the model. A citation that
        // fails this is kept and marked, not dropped.
        QCOMPARE(grounding->citations,
                 (QList<Citation>{{notes.id(), QStringLiteral("home/lease.md"), 2, true},
                                  {notes.id(), QStringLiteral("home/lease.md"), 390, false}}));
        QCOMPARE(grounding->unverifiedQuotes, QStringList{QStringLiteral("the landlord pays the heating costs")});
        QVERIFY(!grounding->notFound);
    }

    void aSearchInVainIsStoredAsNotFound()
    {
        EngineHarness engine{ToolDispatcher::Services{}};
        const NotesBase notes(engine);
        notes.write(QStringLiteral("lease.md"), lease());
        notes.index(engine);
        engine.service->enqueue(ScriptedReply().toolCall(QStringLiteral("c1"), QStringLiteral("kb_search"),
                                                         json({{QStringLiteral("query"), QStringLiteral("piano")}})));
        engine.service->enqueue(ScriptedReply().text(QStringLiteral("Your notes say nothing about a piano.")));
        engine.ask(QStringLiteral("May I keep a piano?"));
        QVERIFY(engine.waitUntilIdle());
        const std::optional<Grounding> grounding = storedGrounding(engine);
        QVERIFY(grounding);
        // A search without hits leaves no citations and no doubtful quotes, but it does leave a
        // grounding that says nothing was found. An empty optional would mean there was no
        // grounding at all.
        QCOMPARE(*grounding, (Grounding{{}, {}, true}));
    }

    // An answer without a look into the notes is sent back once, naming the question's rare words.
    void anAnswerWithoutALookIsRemindedOfTheNotes_data()
    {
        QTest::addColumn<QString>("question");
        QTest::addColumn<QString>("firstAnswer");
        QTest::addColumn<QString>("reminder");
        // The word stands both in the question and in the note. The reminder names it in lower
        // case, whatever its spelling in the question.
        QTest::newRow("a rare word of the notes")
            << "What became of the Quarzfeldprojekt?"
            << "I have no idea."
            << "You have not searched my notes yet. They mention quarzfeldprojekt. Search them with kb_search, "
               "then answer.";
        // No word of this question is singled out, but the answer speaks about the notes although
        // no search was made. That alone brings the reminder, without the sentence on words.
        QTest::newRow("an answer about the notes") << "What became of the project?"
                                                   << "Your notes do not say."
                                                   << "You have not searched my notes yet. Search them with "
                                                      "kb_search, then answer.";
        // An empty reminder marks the case in which the first answer stands.
        QTest::newRow("neither") << "What became of the project?"
                                 << "I have no idea." << QString();
    }
    void anAnswerWithoutALookIsRemindedOfTheNotes()
    {
        QFETCH(QString, question);
        QFETCH(QString, firstAnswer);
        QFETCH(QString, reminder);
        EngineHarness engine{ToolDispatcher::Services{}};
        const NotesBase notes(engine);
        notes.write(QStringLiteral("projects.md"), "The Quarzfeldprojekt was stopped in May.\n");
        notes.index(engine);
        // Both replies are queued in every row. Where no reminder is due the second one is left
        // over, and a stream count of 1 shows that it was not asked for.
        engine.service->enqueue(ScriptedReply().text(firstAnswer));
        engine.service->enqueue(ScriptedReply().text(QStringLiteral("Still no idea.")));
        engine.ask(question);
        QVERIFY(engine.waitUntilIdle());

        if (reminder.isEmpty()) {
            QCOMPARE(engine.service->streamCount(), 1);
            QCOMPARE(engine.savedChat(engine.activeChatId())->messages.last().content, firstAnswer);
            return;
        }
        QCOMPARE(engine.service->streamCount(), 2);
        // The second request carries the first answer and then the reminder, sent in the user's
        // role. The stored chat must end with the second answer.
        const QList<ChatMessage> sent = engine.service->requests().at(1).messages;
        QCOMPARE(describeMessages(sent.mid(sent.size() - 2)),
                 (QStringList{QStringLiteral("assistant: ") + firstAnswer, QStringLiteral("user: ") + reminder}));
        // Once only: the second answer is kept as it is.
        QCOMPARE(engine.savedChat(engine.activeChatId())->messages.last().content, QStringLiteral("Still no idea."));
    }

    // The arguments as each tool reads them, over one base.
    void toolArguments_data()
    {
        QTest::addColumn<QString>("name");
        QTest::addColumn<QString>("input");
        QTest::addColumn<QString>("sameAs");
        // The number may come as text, with a sign. Text that is not a number as a whole, such as
        // "300th", is dropped entirely and not read as 300.
        QTest::newRow("a line as text") << "kb_read_file"
                                        << R"({"path":"lease.md","line":"+300"})"
                                        << R"({"path":"lease.md","line":300})";
        QTest::newRow("a line that is no number") << "kb_read_file"
                                                  << R"({"path":"lease.md","line":"300th"})"
                                                  << R"({"path":"lease.md"})";
        QTest::newRow("a line of another type") << "kb_read_file"
                                                << R"({"path":"lease.md","line":[300]})"
                                                << R"({"path":"lease.md"})";
        // An optional argument of the wrong type counts as absent, so the search runs unfiltered
        // instead of failing.
        QTest::newRow("a file pattern that is a number") << "kb_search"
                                                         << R"({"query":"deposit","file_pattern":5})"
                                                         << R"({"query":"deposit"})";
        QTest::newRow("a list without readable arguments") << "kb_list"
                                                           << "not json"
                                                           << "{}";
        QTest::newRow("a list path of another type") << "kb_list"
                                                     << R"({"path":7})"
                                                     << "{}";
    }
    void toolArguments()
    {
        QFETCH(QString, name);
        QFETCH(QString, input);
        QFETCH(QString, sameAs);
        EngineHarness engine{ToolDispatcher::Services{}};
        const NotesBase notes(engine);
        notes.write(QStringLiteral("lease.md"), lease());
        notes.index(engine);
        const QString expected = run(engine, name, sameAs);
        // Two equal errors would make the comparison pass without showing anything, so the
        // reference call must succeed first.
        QVERIFY(!expected.startsWith(QLatin1String("Error")));
        QCOMPARE(run(engine, name, input), expected);
    }

    void toolErrors_data()
    {
        QTest::addColumn<QString>("name");
        QTest::addColumn<QString>("input");
        QTest::addColumn<QString>("expected");
        QTest::newRow("a search without a query") << "kb_search"
                                                  << R"({"file_pattern":"md"})"
                                                  << "Error: missing 'query' parameter";
        // Valid JSON, but an array has no "query" to look up, so the answer is the same as for an
        // object without one.
        QTest::newRow("a search of no object") << "kb_search"
                                               << R"(["deposit"])"
                                               << "Error: missing 'query' parameter";
        // An empty query is present, and so is not reported as missing: the search runs and finds
        // nothing.
        QTest::newRow("an empty query") << "kb_search"
                                        << R"({"query":""})"
                                        << "No results for \"\". Try other words or synonyms (in German and "
                                           "English), or kb_list to browse.";
        // The bare text names an existing note, yet the input is not taken as a path; the argument
        // has to come in an object.
        QTest::newRow("a read of no JSON") << "kb_read_file"
                                           << "lease.md"
                                           << "Error: missing 'path' parameter";
        // The path is required here, so a number in its place is an error, while kb_list, where it
        // is optional, ignores one.
        QTest::newRow("a read of a path that is no text") << "kb_read_file"
                                                          << R"({"path":1})"
                                                          << "Error: missing 'path' parameter";
        // Reading and listing refuse to leave the base in different words: a read says the path
        // was not found, a list says it lies outside.
        QTest::newRow("a read out of the base")
            << "kb_read_file"
            << R"({"path":"../lease.md"})"
            << "Error: '../lease.md' not found. Use a path exactly as kb_search or kb_list shows it.";
        QTest::newRow("a list out of the base") << "kb_list"
                                                << R"({"path":"../"})"
                                                << "Error: path outside knowledge base";
    }
    void toolErrors()
    {
        QFETCH(QString, name);
        QFETCH(QString, input);
        QFETCH(QString, expected);
        EngineHarness engine{ToolDispatcher::Services{}};
        const NotesBase notes(engine);
        notes.write(QStringLiteral("lease.md"), lease());
        notes.index(engine);
        QCOMPARE(run(engine, name, input), expected);
    }

    // With two bases the hits name their base, the active one first; without a store there is
    // nothing to search at all.
    void basesOfTheStore()
    {
        EngineHarness engine{ToolDispatcher::Services{}};
        const NotesBase notes(engine);
        const NotesBase work(engine, QStringLiteral("Work"));
        notes.write(QStringLiteral("lease.md"), lease());
        work.write(QStringLiteral("office.md"), "The office deposit was paid.\n");
        notes.index(engine);
        work.index(engine);
        // Notes was added first, so Work can come first in the list just because it is active.
        engine.knowledge.setActiveKBId(work.base.id);
        QCOMPARE(run(engine, QStringLiteral("kb_list"), QStringLiteral("{}")),
                 QStringLiteral("Knowledge bases (list one with its name as path):\nWork/\nNotes/"));
        const QString found = run(engine, QStringLiteral("kb_search"), QStringLiteral(R"({"query":"deposit"})"));
        // With two bases a path starts with the base's name. With one base the same hit reads
        // "home/lease.md:2:", as in the test of grounded answers.
        QVERIFY2(found.contains(QLatin1String("\nWork/office.md:1: ")), qPrintable(found));
        QVERIFY(found.contains(QLatin1String("\nNotes/lease.md:2: ")));

        ToolDispatcher storeless(engine.settings, engine.todos, engine.memories, {});
        for (const char *name : {"kb_search", "kb_read_file", "kb_list"}) {
            // The same input goes to all three tools, though kb_read_file wants a path. The answer
            // is still the missing base, so that check comes before the one of the arguments.
            QCOMPARE(QCoro::waitFor(storeless.execute(QString::fromLatin1(name), QStringLiteral(R"({"query":"q"})"))),
                     QStringLiteral("Error: no knowledge base available"));
        }
    }
};

QTEST_MAIN(TestKnowledgeAnswers)
#include "tst_knowledgeanswers.moc"
