// Opens a stored chat of 100 questions and 100 answers of about 5 KB each (cards, tables, lists,
// quotes, code) in the chat screen, in an offscreen window, and reports how long it takes until
// the transcript is laid out at its end, then scrolls it from top to bottom and reports the
// longest time the GUI thread spent on one turn of its event loop (a frame's polish, delegate
// creation, text layout and drawing happen within one) and the longest interval between frames.
// The machine's load is printed with the figures: on a loaded machine a turn also holds the time
// the GUI thread waited for a processor.
//
// Run: QT_QPA_PLATFORM=offscreen build-release/bench/bench_transcript
#include "chatscreenbench.h"
#include "engineharness.h"
#include "renderwarmupbinding.h"
#include "slicedincubationcontroller.h"
#include "uitestsetup.h"

#include <QElapsedTimer>
#include <QEventLoop>
#include <QFile>
#include <QGuiApplication>
#include <QQmlComponent>
#include <QQmlEngine>
#include <QQuickItem>
#include <QQuickView>
#include <QTemporaryDir>
#include <QTimer>
#include <QtQml/qqmlextensionplugin.h>

#include <algorithm>
#include <cstdio>
#include <memory>
#include <thread>
#include <vector>

Q_IMPORT_QML_PLUGIN(Velnora_CommandBarPlugin)
Q_IMPORT_QML_PLUGIN(Velnora_ConversationPlugin)
Q_IMPORT_QML_PLUGIN(Velnora_AnswerPlugin)
Q_IMPORT_QML_PLUGIN(Velnora_ShellPlugin)

namespace {

constexpr int answerCount = 100;
constexpr int answerLength = 5000;

QString answerText(int n)
{
    QString text
        = QStringLiteral("<summary>\nRun %1 in short: the **queue** drained, two workers restarted.\n</summary>\n\n")
              .arg(n);
    text += QStringLiteral("The nightly run %1 stalled after the *import* step; here is what we found.\n\n").arg(n);
    text += QStringLiteral("| Worker | State | Retries |\n|---|---|---|\n| worker-%1 | **restarted** | 3 |\n"
                           "| worker-%2 | idle | 0 |\n| worker-%3 | `draining` | 1 |\n\n")
                .arg(n)
                .arg(n + 1)
                .arg(n + 2);
    text += QStringLiteral("> The customer asked that run %1 finishes before nine.\n\n").arg(n);
    text += QStringLiteral("```sh\nsystemctl restart worker-%1\njournalctl -u worker-%1 --since today\n```\n\n").arg(n);
    text += QStringLiteral("<note kind=\"tip\">\nKeep an eye on the `retry` counter for run %1.\n</note>\n\n").arg(n);
    int i = 0;
    while (text.size() < answerLength - 300) {
        text += QStringLiteral("- Step %1: the retry policy waited, then tried again; the logs show a clean "
                               "second attempt and no lost records.\n")
                    .arg(i++);
        if (i % 6 == 0)
            text += QStringLiteral("\nThe backlog after step %1 was small enough to clear by hand, and the "
                                   "alerts stayed quiet for the rest of the night.\n\n")
                        .arg(i);
    }
    text += QStringLiteral("\n<draft title=\"Update for run %1\">\nHi team, run %1 is done: two workers were "
                           "restarted and nothing was lost.\n</draft>")
                .arg(n);
    return text;
}

ChatThread longChat()
{
    ChatThread thread = ChatThread::make();
    thread.title = QStringLiteral("Nightly runs");
    for (int n = 0; n < answerCount; ++n) {
        thread.messages.append(
            StoredMessage::make(StoredMessage::Role::User, QStringLiteral("What happened in run %1?").arg(n)));
        StoredMessage answer = StoredMessage::make(StoredMessage::Role::Assistant, answerText(n));
        answer.inputTokens = 1800;
        answer.outputTokens = 1200;
        answer.model = QStringLiteral("claude-sonnet-4-6");
        thread.messages.append(answer);
    }
    return thread;
}

// The machine's load: the number of runnable tasks averaged over the last minute.
double loadAverage()
{
    QFile file(QStringLiteral("/proc/loadavg"));
    return file.open(QIODevice::ReadOnly) ? file.readAll().split(' ').value(0).toDouble() : -1;
}

}  // namespace

int main(int argc, char *argv[])
{
    QTemporaryDir home;
    isolateBenchHome(home);
    qputenv("QT_LOGGING_RULES", "com.velnora.api.warning=false");
    QGuiApplication app(argc, argv);
    prepareUiTests();

    EngineHarness engine;
    // As the application starts: a loaded chat warms the render cache in the background.
    RenderWarmUpBinding warmUp(engine.settings);
    const ChatThread chat = longChat();
    qint64 bytes = 0;
    for (const StoredMessage &message : chat.messages)
        bytes += message.content.toUtf8().size();
    engine.threads.save(chat);

    const double loadBefore = loadAverage();
    QQuickView view;
    prepareQmlEngine(*view.engine());
    // As the panel's engine: rows made ahead of the view are made a little each turn.
    SlicedIncubationController::install(*view.engine());
    view.resize(580, 520);
    QQmlComponent component(view.engine());
    component.setData("import Velnora.CommandBar\nCommandBarView {}", QUrl());
    if (!component.isReady()) {
        std::fprintf(stderr, "the chat screen did not load: %s\n", qPrintable(component.errorString()));
        return 1;
    }
    std::unique_ptr<QQuickItem> root(qobject_cast<QQuickItem *>(component.createWithInitialProperties({
        {QStringLiteral("viewModel"), QVariant::fromValue<QObject *>(engine.viewModel.get())},
        {QStringLiteral("threadStore"), QVariant::fromValue<QObject *>(&engine.threads)},
        {QStringLiteral("knowledgeStore"), QVariant::fromValue<QObject *>(&engine.knowledge)},
    })));
    if (!root) {
        std::fprintf(stderr, "the chat screen did not load: %s\n", qPrintable(component.errorString()));
        return 1;
    }
    root->setParentItem(view.contentItem());
    root->setSize(QSizeF(view.size()));
    view.show();
    auto *list = root->findChild<QObject *>(QStringLiteral("transcriptList"));
    if (!list) {
        std::fprintf(stderr, "no transcript list\n");
        return 1;
    }
    waitFor([] { return false; }, 300);  // the empty screen settles first
    auto *flick = qobject_cast<QQuickItem *>(list);

    // Frames and the GUI thread's turns.
    QElapsedTimer frameClock;
    std::vector<double> frameMillis;
    bool recordFrames = false;
    QObject::connect(&view, &QQuickWindow::frameSwapped, [&] {
        if (recordFrames && frameClock.isValid())
            frameMillis.push_back(double(frameClock.nsecsElapsed()) / 1e6);
        frameClock.start();
    });
    // Of each frame, the part spent synchronising and drawing the scene (the rest of a long turn is
    // polish: delegates made and text laid out).
    QElapsedTimer drawClock;
    std::vector<double> drawMillis;
    QObject::connect(&view, &QQuickWindow::beforeSynchronizing, [&] { drawClock.start(); });
    QObject::connect(&view, &QQuickWindow::frameSwapped, [&] {
        if (recordFrames && drawClock.isValid())
            drawMillis.push_back(double(drawClock.nsecsElapsed()) / 1e6);
    });
    QElapsedTimer turnClock;
    std::vector<double> turns;
    bool recordTurns = false;
    QTimer pulse;
    pulse.setInterval(0);
    QObject::connect(&pulse, &QTimer::timeout, [&] {
        if (recordTurns && turnClock.isValid())
            turns.push_back(double(turnClock.nsecsElapsed()) / 1e6);
        turnClock.start();
    });
    pulse.start();

    // Open the chat: from the switch to the last frame that still moved or resized the transcript
    // before it came to rest (unchanged for a second) at its end.
    const int rows = int(chat.messages.size());
    QElapsedTimer opening;
    double lastChangeMs = -1;
    QPointF lastShape(-1, -1);
    QMetaObject::Connection opened = QObject::connect(&view, &QQuickWindow::frameSwapped, [&] {
        const QPointF shape(list->property("contentY").toReal(), list->property("contentHeight").toReal());
        if (list->property("count").toInt() == rows && shape != lastShape) {
            lastChangeMs = double(opening.nsecsElapsed()) / 1e6;
            lastShape = shape;
        }
    });
    opening.start();
    engine.viewModel->switchToThread(chat.id);
    const bool rests = waitFor(
        [&] { return lastChangeMs >= 0 && double(opening.nsecsElapsed()) / 1e6 - lastChangeMs > 1000; }, 60000);
    QObject::disconnect(opened);
    // positionViewAtEnd() leaves the bottom margin below the view.
    const qreal end = list->property("originY").toReal() + list->property("contentHeight").toReal() - flick->height();
    if (!rests || std::abs(list->property("contentY").toReal() - end) > 1) {
        std::fprintf(stderr, "the chat did not come to rest at its end: y %.0f, end %.0f\n",
                     list->property("contentY").toReal(), end);
        return 1;
    }
    const double openedMs = lastChangeMs;

    // Then from the top to the bottom, a wheel's worth of lines every 16 ms.
    // As a wheel or a drag would: the transcript stops following its end.
    if (QObject *scrollView = root->findChild<QObject *>(QStringLiteral("chatScrollView")))
        scrollView->setProperty("followsEnd", false);
    QMetaObject::invokeMethod(list, "positionViewAtBeginning");
    waitFor([] { return false; }, 500);
    const qreal top = list->property("contentY").toReal();
    const qreal step = 120;
    QTimer scroll;
    scroll.setInterval(16);
    QObject::connect(&scroll, &QTimer::timeout, [&] {
        const qreal bottom
            = list->property("originY").toReal() + list->property("contentHeight").toReal() - flick->height();
        const qreal y = list->property("contentY").toReal();
        int atBottomEdge = -1;
        QMetaObject::invokeMethod(list, "indexAt", Q_RETURN_ARG(int, atBottomEdge), Q_ARG(qreal, 20.0),
                                  Q_ARG(qreal, y + flick->height() - 20));
        if (y >= bottom - 1 && atBottomEdge == rows - 1) {
            scroll.stop();
            return;
        }
        list->setProperty("contentY", y >= bottom - 1 ? y + step : std::min(bottom, y + step));
    });
    QElapsedTimer scrolling;
    scrolling.start();
    turns.clear();
    recordTurns = true;
    recordFrames = true;
    frameClock.invalidate();
    scroll.start();
    if (!waitFor([&] { return !scroll.isActive(); }, 120000)) {
        std::fprintf(stderr, "the scroll did not reach the end\n");
        return 1;
    }
    recordTurns = false;
    recordFrames = false;
    const double scrolled = double(scrolling.nsecsElapsed()) / 1e6;

    std::printf("chat: %d messages, %d answers of ~%d characters, %lld bytes of text\n", rows, answerCount,
                answerLength, static_cast<long long>(bytes));
    std::printf("open: %.1f ms from the switch to the first frame of the transcript laid out at its end\n", openedMs);
    std::printf("scroll top to bottom: %.0f ms, from y %.0f to %.0f in steps of %.0f px, %zu frames\n", scrolled, top,
                list->property("contentY").toReal(), step, frameMillis.size());
    const auto over = [&](double ms) {
        return static_cast<long long>(std::count_if(turns.begin(), turns.end(), [ms](double t) { return t > ms; }));
    };
    std::printf("longest GUI-thread turn while scrolling: %.1f ms; turns over 16.7 ms: %lld, over 10 ms: %lld\n",
                percentile(turns, 1.0), over(1000.0 / 60), over(10));
    std::printf("synchronising and drawing a frame: median %.1f ms, p99 %.1f ms, longest %.1f ms\n",
                percentile(drawMillis, 0.5), percentile(drawMillis, 0.99), percentile(drawMillis, 1.0));
    std::printf("longest interval between frames: %.1f ms (p99 %.1f ms)\n", percentile(frameMillis, 1.0),
                percentile(frameMillis, 0.99));
    std::printf("machine load (runnable tasks, 1-minute average): %.1f before, %.1f after, on %u processors\n",
                loadBefore, loadAverage(), std::thread::hardware_concurrency());
    return 0;
}
