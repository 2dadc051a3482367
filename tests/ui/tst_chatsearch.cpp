/*
 * Checks the full-text search over stored chats: how text is folded and split into words, which
 * chats match and in what order, how snippets are cut, when a chat's text is read again, and how
 * the service queues searches on another thread. The wording of relative dates is tested here too.
 * store() writes a chat's file and gives back the matching index entry; the tests hand these
 * entries to the search themselves, so no index or chat store is involved. An entry and its file
 * are tied by the id and by `updatedAt`, which decides whether text already read still counts.
 */
#include "apppaths.h"
#include "chatsearch.h"
#include "chatsearchservice.h"
#include "chatthread.h"
#include "jsoncoding.h"
#include "relativedate.h"
#include "searchfolding.h"
#include "testfiles.h"

#include <QThread>
#include <QtTest>

#include <atomic>

namespace {

// The parts of a chat that the search cases vary; store() adds the id and the times.
struct Chat {
    QString title;
    QList<StoredMessage> messages;
};

StoredMessage message(StoredMessage::Role role, const QString &content)
{
    return StoredMessage::make(role, content);
}

StoredMessage user(const QString &content)
{
    return message(StoredMessage::Role::User, content);
}

StoredMessage assistant(const QString &content)
{
    return message(StoredMessage::Role::Assistant, content);
}

// Writes the chat's file and gives its index entry, stamped `updated` minutes after a fixed time.
ThreadIndexEntry store(const Chat &chat, QUuid id = QUuid::createUuid(), int updated = 0)
{
    ChatThread thread;
    thread.id = id;
    thread.title = chat.title;
    thread.messages = chat.messages;
    // A fixed time instead of the clock, so that two calls with the same `updated` give exactly
    // the same stamp; the cache test relies on this.
    thread.createdAt = QDateTime(QDate(2026, 3, 1), QTime(9, 0), Qt::UTC);
    thread.updatedAt = thread.createdAt.addSecs(60 * updated);
    // Written straight to the file at once, so a search may follow without waiting for any queue.
    TestFiles::write(AppPaths::threadFile(id), JsonCoding::encode(toJson(thread)));
    return ThreadIndexEntry::of(thread);
}

// "title" or "title: snippet" per match, in order.
QStringList describe(const QList<ChatSearch::Match> &matches, const QList<ThreadIndexEntry> &entries)
{
    QStringList lines;
    for (const ChatSearch::Match &match : matches) {
        // The result is used unchecked, so the matches must come from a search over these same
        // entries.
        const auto entry = std::find_if(entries.cbegin(), entries.cend(),
                                        [&](const ThreadIndexEntry &e) { return e.id == match.id; });
        // A match by title carries no snippet, so the form of the line also tells which kind of
        // match it was.
        lines << entry->title + (match.snippet ? QStringLiteral(": ") + *match.snippet : QString());
    }
    return lines;
}

// The chats every search case runs over, in index order.
QList<ThreadIndexEntry> storeLibrary()
{
    // The word stands both in the message's own text and in its attached result, and the search
    // must find neither: a message that carries tool results is left out as a whole.
    StoredMessage toolResult = assistant(QStringLiteral("Tool output mentions zebra"));
    toolResult.toolResults.append(ToolResult{QStringLiteral("call_1"), QStringLiteral("zebra"), false});
    return {
        store({QStringLiteral("Project plan"),
               {user(QStringLiteral("What does the budget say?")), assistant(QStringLiteral("The price is fine."))}}),
        store({QStringLiteral("Price list"), {user(QStringLiteral("Send me the list."))}}),
        store({QStringLiteral("Breakfast"),
               {user(QStringLiteral("Where is the nearest café?")), assistant(QStringLiteral("Two streets away."))}}),
        store({QStringLiteral("Hidden things"),
               {message(StoredMessage::Role::System, QStringLiteral("Secret walrus instructions")), toolResult,
                user(QStringLiteral("Any news?"))}}),
        store({QStringLiteral("Planning the plan"), {user(QStringLiteral("ice cream or cake"))}}),
    };
}

}  // namespace

class TestChatSearch : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void folding_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<QString>("folded");
        QTest::addColumn<QStringList>("tokens");
        QTest::newRow("case") << "Hello WORLD"
                              << "hello world" << QStringList{"hello", "world"};
        QTest::newRow("accents") << "Café Über"
                                 << "cafe uber" << QStringList{"cafe", "uber"};
        // A plain e followed by a combining accent has to fold to the same text as the single
        // character é.
        QTest::newRow("combining accent") << "Cafe\u0301"
                                          << "cafe" << QStringList{"cafe"};
        QTest::newRow("full width") << "ＣＡＦÉ"
                                    << "cafe" << QStringList{"cafe"};
        QTest::newRow("ligature") << "ﬁnd"
                                  << "find" << QStringList{"find"};
        // Folding keeps the punctuation; only the split into words drops it. The underscore
        // separates words too, so "c_d" gives two.
        QTest::newRow("separators") << "a-b, c_d!"
                                    << "a-b, c_d!" << QStringList{"a", "b", "c", "d"};
        QTest::newRow("digits and letters") << "v2 Ω7"
                                            << "v2 ω7" << QStringList{"v2", "ω7"};
        QTest::newRow("only punctuation") << " ,;! "
                                          << " ,;! " << QStringList{};
    }

    void folding()
    {
        QFETCH(QString, text);
        QFETCH(QString, folded);
        QFETCH(QStringList, tokens);
        QCOMPARE(SearchFolding::fold(text), folded);
        // The second function delivers UTF-8 bytes and must agree with fold() on the same text.
        QCOMPARE(QString::fromUtf8(SearchFolding::foldText(text).utf8), folded);
        QCOMPARE(SearchFolding::tokenize(text), tokens);
    }

    void search_data()
    {
        QTest::addColumn<QString>("query");
        QTest::addColumn<QStringList>("found");
        const QStringList everything{"Project plan", "Price list", "Breakfast", "Hidden things", "Planning the plan"};
        QTest::newRow("no query: every chat, no snippets") << "" << everything;
        QTest::newRow("punctuation only: the same") << " ,;! " << everything;
        // Each query word has to begin some word of the title: "pro" begins "Project" and "pl"
        // begins "plan". "Price list" has no word beginning with either.
        QTest::newRow("title words by their starts") << "pro pl" << QStringList{"Project plan"};
        QTest::newRow("titles first, then contents, each in index order")
            << "plan" << QStringList{"Project plan", "Planning the plan"};
        QTest::newRow("every word must match") << "plan x" << QStringList{};
        // "Price list" is missing because "ice" is not at the start of a title word, while "price"
        // in a message of "Project plan" does count.
        QTest::newRow("inside a word counts in the messages only")
            << "ice"
            << QStringList{"Project plan: What does the budget say? The price is fine.",
                           "Planning the plan: ice cream or cake"};
        QTest::newRow("case and accents on both sides")
            << "CAFE" << QStringList{"Breakfast: Where is the nearest café? Two streets away."};
        QTest::newRow("full width query")
            << "ｎｅａｒｅｓｔ" << QStringList{"Breakfast: Where is the nearest café? Two streets away."};
        QTest::newRow("words of title and messages do not mix") << "price budget"
                                                                << QStringList{"Project plan: What does the budget "
                                                                               "say? The price is fine."};
        // The word stands only in a system message, which is not part of the searched text.
        QTest::newRow("system messages and tool results are not searched") << "walrus" << QStringList{};
        QTest::newRow("nor tool results") << "zebra" << QStringList{};
    }

    void search()
    {
        QFETCH(QString, query);
        QFETCH(QStringList, found);
        // Static, so the library is stored once and not again, under new ids, for every row of the
        // table.
        static const QList<ThreadIndexEntry> entries = storeLibrary();
        ChatSearch search(AppPaths::threads());
        QCOMPARE(describe(search.search(query, entries), entries), found);
    }

    void snippet_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<QString>("needle");
        QTest::addColumn<QString>("snippet");
        const QString words40 = QStringLiteral("abcdefghi ").repeated(4);  // 40 characters
        // The hit is at position 40, so the 40 characters before it reach back to the very start
        // and no ellipsis is needed.
        QTest::newRow("a hit near the start: from the start")
            << words40 + QStringLiteral("hit") << "hit" << words40 + QStringLiteral("hit");
        // The hit is at position 41, and 40 back from it is position 1, inside the first word. The
        // start moves forward past the blank at 10, which leaves three of the four words.
        QTest::newRow("further in: after the blank before the 40 characters")
            << QStringLiteral("x") + words40 + QStringLiteral("hit") << "hit"
            << QStringLiteral("…") + QStringLiteral("abcdefghi ").repeated(3) + QStringLiteral("hit");
        // Here 40 back falls among the y's with the next blank too far off, so the cut stays
        // there: 39 y's and the blank make up the 40.
        QTest::newRow("no blank within 19: inside the word")
            << QStringLiteral("y").repeated(100) + QStringLiteral(" hit") << "hit"
            << QStringLiteral("…") + QStringLiteral("y").repeated(39) + QStringLiteral(" hit");
        // "hit " takes 4 of the 120, which leaves 116 z's. The cut at the end gets no ellipsis.
        QTest::newRow("120 characters at most") << QStringLiteral("hit ") + QStringLiteral("z").repeated(200) << "hit"
                                                << QStringLiteral("hit ") + QStringLiteral("z").repeated(116);
        // The marks are dropped but the blanks beside them stay, and the line feed becomes a
        // blank; hence the blank in front and the two in the middle.
        QTest::newRow("line feeds and Markdown marks") << "# Title\n> **bold** `code` hit"
                                                       << "hit"
                                                       << " Title  bold code hit";
        // Characters are counted as a reader sees them: 38 emoji, one accented e and one blank are
        // 40, though each emoji with its skin tone takes four code units.
        QTest::newRow("emoji and accents count once")
            << QStringLiteral("👍🏽").repeated(45) + QStringLiteral("e\u0301 hit") << "hit"
            << QStringLiteral("…") + QStringLiteral("👍🏽").repeated(38) + QStringLiteral("e\u0301 hit");
    }

    void snippetOfLongCharacters()
    {
        // Forty characters of thirty code units each reach further back than a first look does.
        const QString accented = QStringLiteral("a") + QStringLiteral("\u0301").repeated(29);
        // The 39 characters and the blank kept before the hit span 39 × 30 + 1 = 1171 code units.
        const QString text = accented.repeated(45) + QStringLiteral(" hit");
        QCOMPARE(ChatSearch::snippet(text, text.indexOf(QStringLiteral("hit"))),
                 QStringLiteral("…") + accented.repeated(39) + QStringLiteral(" hit"));
    }

    void snippet()
    {
        QFETCH(QString, text);
        QFETCH(QString, needle);
        QFETCH(QString, snippet);
        // The position is an index in code units into the original text, not into its folded form.
        QCOMPARE(ChatSearch::snippet(text, text.indexOf(needle)), snippet);
    }

    // Folding that lengthens the text ("ﬃ" is three letters) must not move the snippet off its hit.
    void aSnippetStaysOnItsHitWhereFoldingChangesLengths()
    {
        // In the text the needle is at position 61, but 60 ligatures of three letters put it at
        // 181 once folded. The text has only 72 characters, so the position must be mapped back
        // before the snippet is cut.
        const QString text = QStringLiteral("ﬃ").repeated(60) + QStringLiteral(" needle here");
        const QList<ThreadIndexEntry> entries{store({QStringLiteral("Ligatures"), {user(text)}})};
        ChatSearch search(AppPaths::threads());
        const QList<ChatSearch::Match> found = search.search(QStringLiteral("NEEDLE"), entries);
        QCOMPARE(found.size(), 1);
        QCOMPARE(found.at(0).snippet, QStringLiteral("…") + QStringLiteral("ﬃ").repeated(39) + " needle here");
    }

    // The text read for a chat serves as long as its entry keeps its `updatedAt`.
    void theCacheFollowsUpdatedAt()
    {
        const QUuid id = QUuid::createUuid();
        ThreadIndexEntry entry = store({QStringLiteral("Notes"), {user(QStringLiteral("the old moon"))}}, id, 1);
        ChatSearch search(AppPaths::threads());
        QCOMPARE(search.search(QStringLiteral("moon"), {entry}).value(0).snippet, QStringLiteral("the old moon"));

        // Replaces the file but keeps the stamp at minute 1, so the search must go on using the
        // text it has already read.
        store({QStringLiteral("Notes"), {user(QStringLiteral("the new moon"))}}, id, 1);
        QCOMPARE(search.search(QStringLiteral("moon"), {entry}).value(0).snippet, QStringLiteral("the old moon"));
        // The same text stamped a minute later: the new `updatedAt` in the entry is what causes
        // the file to be read again.
        entry = store({QStringLiteral("Notes"), {user(QStringLiteral("the new moon"))}}, id, 2);
        QCOMPARE(search.search(QStringLiteral("moon"), {entry}).value(0).snippet, QStringLiteral("the new moon"));
        QCOMPARE(search.cachedText(entry), QStringLiteral("the new moon"));
    }

    // A chat whose file is missing or does not read has no text, and is still found by its title.
    void unreadableChatsHaveNoText_data()
    {
        QTest::addColumn<QByteArray>("file");  // none: no file at all
        QTest::newRow("missing") << QByteArray();
        QTest::newRow("not JSON") << QByteArray("{ not a chat");
        QTest::newRow("not a chat") << QByteArray("[1, 2, 3]");
    }

    void unreadableChatsHaveNoText()
    {
        QFETCH(QByteArray, file);
        const ThreadIndexEntry entry{QUuid::createUuid(), QStringLiteral("Lost notes"), QDateTime::currentDateTimeUtc(),
                                     3};
        // A null array means that no file is written; the other rows write content that cannot be
        // read as a chat.
        if (!file.isNull())
            TestFiles::write(AppPaths::threadFile(entry.id), file);
        ChatSearch search(AppPaths::threads());
        QCOMPARE(search.cachedText(entry), QString());
        QCOMPARE(search.search(QStringLiteral("notes"), {entry}).size(), 1);
        // Even with no text to look in, a word that is not in the title must not match.
        QVERIFY(search.search(QStringLiteral("anything"), {entry}).isEmpty());
    }

    // Searches run on a thread of their own, one at a time and in order; one that a newer query
    // replaced before its turn is skipped.
    void theServiceSearchesOffTheGuiThreadInOrder()
    {
        const QList<ThreadIndexEntry> entries{store({QStringLiteral("Alpha"), {user(QStringLiteral("beta"))}})};
        ChatSearchService service(AppPaths::threads());
        // Written on the search thread and read on this one, hence atomic.
        std::atomic<QThread *> ranOn = nullptr;
        // The callback runs on the search thread when the search's turn comes. True lets it go
        // ahead; false, as in the next call, ends it with an empty result.
        auto first = service.search(QStringLiteral("beta"), entries, [&] {
            ranOn = QThread::currentThread();
            // Keeps the first search busy, so that the other two are queued behind it.
            QThread::msleep(100);
            return true;
        });
        auto skipped = service.search(QStringLiteral("alpha"), entries, [] { return false; });
        auto last = service.search(QStringLiteral("alpha"), entries);
        // Waited for without waitForFinished(), which would run a search not yet started here.
        QTRY_VERIFY(last.isFinished());
        // Searches run in order, so once the last has finished the two before it must have
        // finished as well.
        QVERIFY(first.isFinished() && skipped.isFinished());
        QVERIFY(ranOn.load() && ranOn.load() != QThread::currentThread());
        QCOMPARE(first.result().value(0).snippet, QStringLiteral("beta"));
        QVERIFY(skipped.result().isEmpty());
        QCOMPARE(last.result().size(), 1);
    }

    void relativeDate_data()
    {
        QTest::addColumn<qint64>("secondsAgo");
        QTest::addColumn<QString>("text");
        QTest::newRow("now") << qint64(20) << "now";
        QTest::newRow("a minute") << qint64(61) << "1 minute ago";
        QTest::newRow("minutes") << qint64(5 * 60 + 3) << "5 minutes ago";
        QTest::newRow("hours") << qint64(3 * 3600) << "3 hours ago";
        // Thirty hours before noon on 10 May is 6:00 on 9 May, the day before.
        QTest::newRow("yesterday") << qint64(30 * 3600) << "yesterday";
        QTest::newRow("days") << qint64(4 * 86400) << "4 days ago";
        QTest::newRow("last week") << qint64(8 * 86400) << "last week";
        // Units are cut off and not rounded: 20 days are nearly three weeks but read as 2, and 75
        // days read as 2 months.
        QTest::newRow("weeks") << qint64(20 * 86400) << "2 weeks ago";
        QTest::newRow("months") << qint64(75 * 86400) << "2 months ago";
        QTest::newRow("last year") << qint64(400 * 86400) << "last year";
        QTest::newRow("years") << qint64(3 * 365 * 86400) << "3 years ago";
        // A negative value puts the date after `now`.
        QTest::newRow("ahead") << qint64(-2 * 3600) << "in 2 hours";
        QTest::newRow("tomorrow") << qint64(-25 * 3600) << "tomorrow";
    }

    void relativeDate()
    {
        QFETCH(qint64, secondsAgo);
        QFETCH(QString, text);
        // The current time is passed in, so the expected words do not depend on the day the test
        // runs.
        const QDateTime now(QDate(2026, 5, 10), QTime(12, 0), Qt::UTC);
        QCOMPARE(RelativeDate::text(now.addSecs(-secondsAgo), now), text);
    }
};

QTEST_GUILESS_MAIN(TestChatSearch)
#include "tst_chatsearch.moc"
