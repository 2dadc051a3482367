// Chat search over 5,000 stored chats of 20 messages each, through the switcher's list model as
// the switcher uses it: the first search with a cold cache (every chat file read, decoded and
// folded), then each keystroke of a six-letter query against the warm cache, typed again and
// again. Each time is from the query's change to the result taken on the GUI thread; meanwhile a
// zero-interval timer on the GUI thread records the longest turn of its event loop.
//
// Run: build-release/bench/bench_chatsearch
#include "apppaths.h"
#include "chatscreenbench.h"
#include "chatsearchservice.h"
#include "chatswitchermodel.h"
#include "chatthread.h"
#include "jsoncoding.h"
#include "jsonwriter.h"
#include "threadstore.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QRandomGenerator>
#include <QTemporaryDir>
#include <QTimer>

#include <cstdio>
#include <functional>
#include <vector>

namespace {

// Generates the chats and their index on disk, opens them through ThreadStore, then drives
// ChatSwitcherModel and its ChatSearchService by changing the query. A counter raised by
// searchFinished is the only sign of completion: each wait runs the event loop until it has grown.
// The pulse timer shares that loop and collects turns from the cold search to the last keystroke.
// The order matters: files before loadIndex(), the service and the signal's connection before
// setThreadStore(), and the opening search finished before anything is timed.
constexpr int chatCount = 5000;
constexpr int messagesPerChat = 20;
// Each round types all six prefixes, so 30 rounds give 180 keystroke times, 30 for each prefix.
constexpr int rounds = 30;
const QString query = QStringLiteral("budget");

// The query's word is not in this list, so "budget" occurs only where generatedChat() plants it.
// The short prefixes do occur: "bu" is in "but", and "b" in many words.
const QStringList &vocabulary()
{
    // Split once and kept, since sentence() asks for the list twice for every word it picks.
    static const QStringList words
        = QStringLiteral(
              "the a of to and in that is for it on with as was at by this be from or have an are not but we "
              "you they which one all were when there can more if no out so said what up its about into than "
              "them only other new some could time these two may then first any like now my such make over "
              "our even most after also did many before must through back years where much your way well down "
              "should because each just those people how too little state good very make world still own see "
              "men work long get here between both life being under never day same another know while last "
              "might us great old year off come since against go came right used take three invoice release "
              "server customer meeting report deploy schedule worker ticket review draft summary numbers "
              "quarter forecast pipeline travel weekend recipe garden python script database migration")
              .split(QLatin1Char(' '));
    return words;
}

// Needs at least one word: with none, first() below would be called on an empty list.
QString sentence(QRandomGenerator &random, int words)
{
    QStringList picked;
    for (int i = 0; i < words; ++i)
        picked << vocabulary().at(int(random.bounded(qsizetype(vocabulary().size()))));
    picked.first()[0] = picked.first().at(0).toUpper();
    return picked.join(QLatin1Char(' ')) + QLatin1Char('.');
}

// Questions of about 120 characters and answers of about 800; one chat in twenty mentions the
// query's word somewhere.
ChatThread generatedChat(int n, QRandomGenerator &random, const QDateTime &newest)
{
    ChatThread thread = ChatThread::make();
    // The title is a four-word sentence without its full stop.
    thread.title = sentence(random, 4).chopped(1);
    // Chats lie ten minutes apart, with n = 0 the newest, so 5,000 of them reach back nearly 35
    // days. Each is created five minutes before its last update.
    thread.createdAt = newest.addSecs(-600LL * n - 300);
    thread.updatedAt = newest.addSecs(-600LL * n);
    // Chats 0, 20, 40 and so on up to 4,980 get a mention, 250 in all. For the others -1 equals no
    // message number.
    const int mention = n % 20 == 0 ? int(random.bounded(messagesPerChat)) : -1;
    for (int m = 0; m < messagesPerChat; ++m) {
        const bool question = m % 2 == 0;
        QString text;
        // Whole sentences are added until the length is reached, so a text runs over by up to one
        // sentence.
        while (text.size() < (question ? 120 : 800))
            text += sentence(random, 12) + QLatin1Char(' ');
        if (m == mention)
            text += QStringLiteral("The budget for this is tight.");
        StoredMessage message
            = StoredMessage::make(question ? StoredMessage::Role::User : StoredMessage::Role::Assistant, text);
        thread.messages.append(message);
    }
    return thread;
}

}  // namespace

int main(int argc, char *argv[])
{
    // Declared first and so destroyed last: the folder outlives the store, the service and the
    // model that work on it.
    QTemporaryDir home;
    isolateBenchHome(home);
    QCoreApplication app(argc, argv);

    // A fixed seed gives the same texts and mentions on every run; the dates still follow the
    // clock.
    QRandomGenerator random(32);
    const QDateTime newest = QDateTime::currentDateTimeUtc();
    QList<ThreadIndexEntry> index;
    qint64 bytes = 0;
    for (int n = 0; n < chatCount; ++n) {
        const ChatThread chat = generatedChat(n, random, newest);
        const QByteArray file = JsonCoding::encode(toJson(chat));
        bytes += file.size();
        JsonWriter::writeFileNow(AppPaths::threadFile(chat.id), file);
        index.append(ThreadIndexEntry::of(chat));
    }
    JsonWriter::writeFileNow(AppPaths::threadIndexFile(), JsonCoding::encode(toJson(index)));
    ThreadStore threads;
    threads.loadIndex();
    std::printf("%d chats of %d messages, %.1f MB of chat files\n", int(threads.index().size()), messagesPerChat,
                double(bytes) / 1e6);

    QElapsedTimer turnClock;
    std::vector<double> turns;
    QTimer pulse;
    pulse.setTimerType(Qt::PreciseTimer);
    pulse.setInterval(0);
    QObject::connect(&pulse, &QTimer::timeout, [&] {
        // The first firing has no earlier one to measure from, so it only starts the clock.
        // Storing the value before the restart keeps the vector's growth out of the next turn.
        if (turnClock.isValid())
            turns.push_back(double(turnClock.nsecsElapsed()) / 1e6);
        turnClock.start();
    });

    ChatSearchService service(AppPaths::threads());
    ChatSwitcherModel model;
    model.setService(&service);
    int finished = 0;
    // Connected before setThreadStore(), so that the opening search is counted too.
    QObject::connect(&model, &ChatSwitcherModel::searchFinished, [&] { ++finished; });
    model.setThreadStore(&threads);
    if (!waitFor([&] { return finished == 1; }, 60000)) {
        std::fprintf(stderr, "the opening search did not finish\n");
        return 1;
    }

    // One search: the query's change, then the result taken on the GUI thread.
    auto timed = [&](const QString &text) {
        // Read before the query changes, so a search that ends within setQuery() itself would
        // still be noticed.
        const int before = finished;
        QElapsedTimer clock;
        clock.start();
        model.setQuery(text);
        // A search that takes over a minute yields -1, which is looked for before any figures are
        // printed.
        if (!waitFor([&] { return finished > before; }, 60000))
            return -1.0;
        return double(clock.nsecsElapsed()) / 1e6;
    };

    pulse.start();
    // The condition never holds, so this just runs the event loop for 200 ms. The turns gathered
    // in that time are then thrown away.
    waitFor([] { return false; }, 200);
    turns.clear();
    const double cold = timed(query);
    const qsizetype coldMatches = model.matches().size();
    std::vector<double> keystrokes;
    for (int round = 0; round < rounds; ++round) {
        // Empties the query so that every round types the word from its first letter; the time
        // this takes is not kept.
        timed(QString());
        for (qsizetype length = 1; length <= query.size(); ++length)
            keystrokes.push_back(timed(query.left(length)));
    }
    pulse.stop();
    if (cold < 0 || std::any_of(keystrokes.begin(), keystrokes.end(), [](double ms) { return ms < 0; })) {
        std::fprintf(stderr, "a search did not finish\n");
        return 1;
    }

    std::printf("cold first search for \"%s\": %.0f ms (%lld matches)\n", qPrintable(query), cold,
                static_cast<long long>(coldMatches));
    std::printf("warm keystrokes (%zu): p50 %.1f ms, p99 %.1f ms, max %.1f ms\n", keystrokes.size(),
                percentile(keystrokes, 0.5), percentile(keystrokes, 0.99), percentile(keystrokes, 1.0));
    for (qsizetype length = 1; length <= query.size(); ++length) {
        std::vector<double> typed;
        // Times are stored round after round, so one prefix recurs every six entries: "bud", of
        // length 3, is at 2, 8, 14 and so on.
        for (size_t i = size_t(length - 1); i < keystrokes.size(); i += size_t(query.size()))
            typed.push_back(keystrokes[i]);
        std::printf("  \"%s\": p50 %.1f ms, p99 %.1f ms\n", qPrintable(query.left(length)), percentile(typed, 0.5),
                    percentile(typed, 0.99));
    }
    // 1000 / 60 is about 16.7 ms, one frame at 60 Hz.
    const auto slow = std::count_if(turns.begin(), turns.end(), [](double ms) { return ms > 1000.0 / 60; });
    std::printf("longest GUI-thread turn meanwhile: %.1f ms; turns over 16.7 ms: %lld\n", percentile(turns, 1.0),
                static_cast<long long>(slow));
    return 0;
}
