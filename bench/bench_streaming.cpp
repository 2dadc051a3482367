// Streams a 20,000-character answer in 5-character deltas through the command bar's view model
// into the chat screen (transcript list, live bubble, Markdown), in an offscreen window, and
// reports what each delta costs the GUI thread and the longest frame. The cost of a delta is
// printed per quarter of the answer: it should stay flat as the answer grows.
//
// Run: QT_QPA_PLATFORM=offscreen build/bench/bench_streaming
#include "chatscreenbench.h"
#include "engineharness.h"
#include "uitestsetup.h"

#include <QElapsedTimer>
#include <QEventLoop>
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
#include <vector>

// Queues a scripted reply on the harness's service, builds CommandBarView from inline QML around
// the harness's view model, then asks one question and runs a local event loop until streaming
// ends. Signal handlers sample three clocks meanwhile: one per state change, one per swapped frame
// and one per event-loop turn. The samples live in main's locals, which the handlers capture by
// reference, and are summarised once the loop has ended. The handlers and the queued reply are in
// place before the question is asked.
Q_IMPORT_QML_PLUGIN(Velnora_CommandBarPlugin)
Q_IMPORT_QML_PLUGIN(Velnora_ConversationPlugin)
Q_IMPORT_QML_PLUGIN(Velnora_AnswerPlugin)
Q_IMPORT_QML_PLUGIN(Velnora_ShellPlugin)

namespace {

constexpr int answerLength = 20000;
constexpr int deltaLength = 5;

// Each step adds a heading, bold text, inline code and a list, and every third one, starting with
// step 0, a fenced shell block, so the layout work stays mixed along the answer. The loop
// overshoots and the final cut brings the text to exactly answerLength, possibly in the middle of
// a Markdown construct.
QString answerText()
{
    QString text;
    int i = 0;
    while (text.size() < answerLength) {
        text += QStringLiteral("## Step %1\n\nWe checked the **queue** and the `worker-%1` logs; ").arg(i);
        text += QStringLiteral("the retry policy waits, then tries again.\n\n- one point\n- another point\n\n");
        if (i % 3 == 0)
            text += QStringLiteral("```sh\nsystemctl restart worker-%1\n```\n\n").arg(i);
        ++i;
    }
    return text.left(answerLength);
}

// Averages the half-open range [from, to), so neighbouring ranges can share a bound without
// counting a sample twice. An empty range gives 0 instead of dividing by zero.
double mean(const std::vector<double> &values, size_t from, size_t to)
{
    double sum = 0;
    for (size_t i = from; i < to; ++i)
        sum += values[i];
    return to > from ? sum / double(to - from) : 0;
}

}  // namespace

int main(int argc, char *argv[])
{
    QTemporaryDir home;
    isolateBenchHome(home);
    QGuiApplication app(argc, argv);
    prepareUiTests();

    EngineHarness engine;
    const QString answer = answerText();
    ScriptedReply reply;
    // 20,000 characters in steps of 5 make 4,000 parts, at offsets 0 to 19,995.
    for (int at = 0; at < answer.size(); at += deltaLength)
        reply.text(answer.mid(at, deltaLength));
    reply.turnComplete();
    engine.service->enqueue(reply);

    // The first handler of each state change starts the clock; the last one, connected after
    // the screen exists, stops it.
    QElapsedTimer clock;
    std::vector<double> deltaMicros;
    // Room for 4,008 samples, so that up to that number no reallocation adds to the turns being
    // timed.
    deltaMicros.reserve(answer.size() / deltaLength + 8);
    QObject::connect(engine.viewModel.get(), &CommandBarViewModel::stateChanged, [&clock] { clock.start(); });

    QQuickView view;
    prepareQmlEngine(*view.engine());
    view.resize(580, 520);
    QQmlComponent component(view.engine());
    component.setData("import Velnora.CommandBar\nCommandBarView {}", QUrl());
    if (component.isError())
        qFatal("%s", qPrintable(component.errorString()));
    // The smart pointer owns the item, since setParentItem() below sets only the visual parent.
    // Declared after the view, it is destroyed before the view and its engine.
    std::unique_ptr<QQuickItem> root(qobject_cast<QQuickItem *>(component.createWithInitialProperties({
        {QStringLiteral("viewModel"), QVariant::fromValue<QObject *>(engine.viewModel.get())},
        {QStringLiteral("threadStore"), QVariant::fromValue<QObject *>(&engine.threads)},
    })));
    if (!root) {
        std::fprintf(stderr, "the chat screen did not load\n");
        return 1;
    }
    root->setParentItem(view.contentItem());
    root->setSize(QSizeF(view.size()));
    view.show();

    // Qt calls directly connected handlers in connection order, so this one runs after those the
    // screen made while it was created. The filter leaves out state changes before the first text
    // and those outside Loading.
    QObject::connect(engine.viewModel.get(), &CommandBarViewModel::stateChanged, [&] {
        if (engine.viewModel->state().kind() == BarState::Kind::Loading && !engine.viewModel->state().text().isEmpty())
            deltaMicros.push_back(double(clock.nsecsElapsed()) / 1000.0);
    });

    // Frames, and the longest time the GUI thread was away from its event loop.
    QElapsedTimer frameClock;
    std::vector<double> frameMillis;
    QObject::connect(&view, &QQuickWindow::frameSwapped, [&] {
        // The first frame only starts the clock, so the vector holds intervals, one fewer than the
        // frames swapped.
        if (frameClock.isValid())
            frameMillis.push_back(double(frameClock.nsecsElapsed()) / 1e6);
        frameClock.start();
    });
    QElapsedTimer turnClock;
    double longestTurn = 0;
    double longestStreamingTurn = 0;
    QTimer pulse;
    // A zero interval fires once per pass of the event loop, so the gap between two timeouts is
    // the length of one turn.
    pulse.setInterval(0);
    QObject::connect(&pulse, &QTimer::timeout, [&] {
        if (turnClock.isValid()) {
            const double turn = double(turnClock.nsecsElapsed()) / 1e6;
            longestTurn = std::max(longestTurn, turn);
            // Checked when the turn is over: the turn in which streaming ends counts only towards
            // the overall maximum.
            if (engine.viewModel->isStreaming())
                longestStreamingTurn = std::max(longestStreamingTurn, turn);
        }
        turnClock.start();
    });

    QElapsedTimer wall;
    wall.start();
    pulse.start();
    engine.ask(QStringLiteral("Walk me through the fix."));
    QEventLoop wait;
    QObject::connect(engine.viewModel.get(), &CommandBarViewModel::isStreamingChanged, &wait, [&] {
        if (!engine.viewModel->isStreaming())
            wait.quit();
    });
    QTimer::singleShot(180000, &wait, [&wait] { wait.exit(1); });
    // quit() has no effect on a loop that is not yet running, so an answer already finished here
    // must skip exec(). Otherwise the wait would last the full three minutes and end with code 1.
    if (engine.viewModel->isStreaming() && wait.exec() != 0) {
        std::fprintf(stderr, "the answer did not finish\n");
        return 1;
    }
    const double total = double(wall.nsecsElapsed()) / 1e6;
    pulse.stop();

    const size_t n = deltaMicros.size();
    std::printf("deltas: %zu of %d characters, answer %lld characters, stream took %.0f ms\n", n, deltaLength,
                static_cast<long long>(answer.size()), total);
    std::printf("GUI time per delta (view model, transcript, bindings): mean %.1f us, p99 %.1f us, max %.1f us\n",
                mean(deltaMicros, 0, n), percentile(deltaMicros, 0.99), percentile(deltaMicros, 1.0));
    // With 4,000 samples the ranges are 0-1000, 1000-2000, 2000-3000 and 3000-4000. Below four
    // samples the first range is empty and prints 0.0.
    std::printf("mean per delta by quarter of the answer: %.1f / %.1f / %.1f / %.1f us\n", mean(deltaMicros, 0, n / 4),
                mean(deltaMicros, n / 4, n / 2), mean(deltaMicros, n / 2, 3 * n / 4), mean(deltaMicros, 3 * n / 4, n));
    std::printf("frames: %zu, longest interval %.1f ms, p99 %.1f ms\n", frameMillis.size(),
                percentile(frameMillis, 1.0), percentile(frameMillis, 0.99));
    std::printf("longest GUI-thread turn while streaming (Markdown layout included): %.1f ms\n", longestStreamingTurn);
    std::printf("longest GUI-thread turn overall (the stored answer's row included): %.1f ms\n", longestTurn);
    const auto *list = root->findChild<QObject *>(QStringLiteral("transcriptList"));
    std::printf("transcript rows at the end: %d\n", list ? list->property("count").toInt() : -1);
    return 0;
}
