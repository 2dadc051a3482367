// The usage page's statistics over 5,000 stored chats of 40 messages each (about 127 MB): the
// first load, which reads every chat file, then a second opening of the page, which reads only the
// chats changed since (none, then one). Each time runs from the load's start to the result taken
// on the GUI thread; meanwhile a zero-interval timer on the GUI thread records the longest turn of
// its event loop. The chat files were just written, so they are in the page cache.
//
// Run: build-release/bench/bench_usage
#include "apppaths.h"
#include "chatscreenbench.h"
#include "chatthread.h"
#include "jsoncoding.h"
#include "jsonwriter.h"
#include "pricingstore.h"
#include "usagestatsmodel.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QRandomGenerator>
#include <QTemporaryDir>
#include <QTimer>

#include <cstdio>
#include <cstdlib>
#include <vector>

namespace {

constexpr int chatCount = 5000;
constexpr int messagesPerChat = 40;

const QStringList kModels{
    QStringLiteral("claude-sonnet-4-6"), QStringLiteral("claude-haiku-4-5-20251001"), QStringLiteral("gpt-4o"),
    QStringLiteral("gpt-4o-mini"),       QStringLiteral("gemini-2.5-flash"),          QStringLiteral("grok-4"),
    QStringLiteral("o3-mini-high"),      QStringLiteral("llama-3.3-70b-versatile"),
};

QString text(QRandomGenerator &random, int length)
{
    static const QString words = QStringLiteral(
        "the quarter forecast shows the pipeline moving and the invoice review is due before the release of "
        "the server migration so the customer meeting covers the schedule draft summary numbers and travel ");
    QString made;
    while (made.size() < length)
        made += words.mid(int(random.bounded(qsizetype(words.size() - 40))), 40);
    return made.left(length);
}

ChatThread generatedChat(QRandomGenerator &random, const QDateTime &now)
{
    ChatThread thread = ChatThread::make();
    thread.title = text(random, 30);
    QDateTime when = now.addSecs(-qint64(random.bounded(60 * 86400)));
    thread.createdAt = when;
    for (int m = 0; m < messagesPerChat; ++m) {
        const bool question = m % 2 == 0;
        StoredMessage message = StoredMessage::make(
            question ? StoredMessage::Role::User : StoredMessage::Role::Assistant, text(random, question ? 80 : 300));
        when = when.addSecs(30);
        message.timestamp = when;
        if (!question) {
            message.inputTokens = 500 + random.bounded(20000);
            message.outputTokens = 50 + random.bounded(2000);
            if (random.bounded(10) != 0)
                message.model = kModels.at(random.bounded(qsizetype(kModels.size())));
        }
        thread.messages.append(message);
    }
    thread.updatedAt = when;
    return thread;
}

}  // namespace

int main(int argc, char *argv[])
{
    QTemporaryDir home;
    isolateBenchHome(home);
    QCoreApplication app(argc, argv);

    PricingStore::shared();  // the application makes it at start-up
    QRandomGenerator random(52);
    const QDateTime now = QDateTime::currentDateTimeUtc();
    qint64 bytes = 0;
    ChatThread changed;
    for (int n = 0; n < chatCount; ++n) {
        const ChatThread chat = generatedChat(random, now);
        const QByteArray file = JsonCoding::encode(toJson(chat));
        bytes += file.size();
        JsonWriter::writeFileNow(AppPaths::threadFile(chat.id), file);
        if (n == 0)
            changed = chat;
    }
    std::printf("%d chats of %d messages, %.1f MB of chat files\n", chatCount, messagesPerChat, double(bytes) / 1e6);

    QElapsedTimer turnClock;
    std::vector<double> turns;
    QTimer pulse;
    pulse.setTimerType(Qt::PreciseTimer);
    pulse.setInterval(0);
    QObject::connect(&pulse, &QTimer::timeout, [&] {
        if (turnClock.isValid())
            turns.push_back(double(turnClock.nsecsElapsed()) / 1e6);
        turnClock.start();
    });
    pulse.start();
    waitFor([] { return false; }, 200);

    // One opening of the page: a new model, as the page makes, and one load.
    const auto opening = [&](const char *what, UsageRange range) {
        turns.clear();
        turnClock.invalidate();
        UsageStatsModel model;
        QElapsedTimer clock;
        clock.start();
        model.load(range, UsageGrouping::Model, QStringLiteral("gpt-4o"));
        if (!waitFor([&] { return !model.isLoading(); }, 60000)) {
            std::fprintf(stderr, "the load did not finish\n");
            std::exit(1);
        }
        const double ms = double(clock.nsecsElapsed()) / 1e6;
        std::printf("%s: %.0f ms, %d files read, total %s over %lld points; longest GUI-thread turn %.1f ms\n", what,
                    ms, int(UsageFileCache::shared()->lastReadCount()),
                    qPrintable(UsageStatsModel::formatCost(model.total())),
                    static_cast<long long>(model.points().size()), percentile(turns, 1.0));
    };

    opening("first load (month)", UsageRange::Month);
    opening("second open (week)", UsageRange::Week);
    opening("second open (month)", UsageRange::Month);
    changed.messages.append(changed.messages.last());
    changed.messages.last().id = QUuid::createUuid();
    JsonWriter::writeFileNow(AppPaths::threadFile(changed.id), JsonCoding::encode(toJson(changed)));
    opening("second open after one chat changed (month)", UsageRange::Month);
    return 0;
}
