// Latency of a streamed answer: from the fake server handing an event to its socket to the
// consumer holding it as an AIServiceEvent (ClaudeService: QNetworkAccessManager, line reader,
// JSON, channel), against the same bytes read by a bare QTcpSocket reader that only splits lines.
// Events go out one at a time with a pause between them, so this measures per-event delay, not
// throughput. The ratio of the medians is the number to watch; absolute values depend on the
// machine.
//
// Runs standalone: ./bench_providerlatency [events] [rounds]

#include "claudeservice.h"
#include "fakehttpserver.h"

#include <QCoreApplication>
#include <QCoroTask>
#include <QNetworkProxy>
#include <QTcpSocket>
#include <QThread>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdio>
#include <memory>
#include <vector>

namespace {

using Clock = std::chrono::steady_clock;

// Server and reader stamps come from this one monotonic clock in the same process, so they can be
// subtracted across threads.
qint64 nowNs()
{
    return std::chrono::duration_cast<std::chrono::nanoseconds>(Clock::now().time_since_epoch()).count();
}

constexpr int pauseMs = 2;

// The text of event i is the number i itself. Both readers parse it back to find the slot in their
// arrival times, which is then set against the server's stamp for chunk i.
FakeResponse answer(int events)
{
    QList<QByteArray> pieces;
    for (int i = 0; i < events; ++i) {
        pieces.append(R"(data: {"type":"content_block_delta","index":0,"delta":{"type":"text_delta","text":")"
                      + QByteArray::number(i) + "\"}}\n\n");
    }
    return FakeResponse::stream(pieces, pauseMs);
}

// The fake server on a thread of its own, so that its writes never wait for the reader.
class ServerThread {
public:
    // m_context moves to the thread before the first call, so the server is created there. The
    // blocking call returns once the server exists, so baseUrl() and port() can be used right
    // after construction. m_written gets its full size here and is not resized later, since
    // atomics cannot be moved.
    explicit ServerThread(int events) : m_written(events)
    {
        m_context.moveToThread(&m_thread);
        m_thread.start();
        QMetaObject::invokeMethod(
            &m_context,
            [this] {
                m_server = std::make_unique<FakeHttpServer>();
                // A direct connection takes the stamp inside the signal's emission; a queued one
                // would add a trip through the event loop to the time.
                QObject::connect(
                    m_server.get(), &FakeHttpServer::chunkWritten, m_server.get(),
                    [this](int index) { m_written[index].store(nowNs()); }, Qt::DirectConnection);
            },
            Qt::BlockingQueuedConnection);
    }
    ~ServerThread()
    {
        // The server is destroyed on the thread it lives on, while that thread's loop still runs;
        // after that the loop can be stopped and the thread joined.
        QMetaObject::invokeMethod(
            &m_context, [this] { m_server.reset(); }, Qt::BlockingQueuedConnection);
        m_thread.quit();
        m_thread.wait();
    }
    void enqueue(const FakeResponse &response)
    {
        QMetaObject::invokeMethod(
            &m_context, [this, response] { m_server->enqueue(response); }, Qt::BlockingQueuedConnection);
    }
    QString baseUrl() const
    {
        return m_server->baseUrl();
    }
    quint16 port() const
    {
        return m_server->port();
    }
    // Gives 0 for a chunk not written yet, which summarise leaves out.
    qint64 written(int index) const
    {
        return m_written[index].load();
    }

private:
    QThread m_thread;
    QObject m_context;  // lives on m_thread: what runs there is invoked on it
    std::unique_ptr<FakeHttpServer> m_server;
    std::vector<std::atomic<qint64>> m_written;
};

int indexOfText(const QString &text)
{
    bool ok = false;
    const int index = text.toInt(&ok);
    return ok ? index : -1;
}

QCoro::Task<void> readThroughClient(ClaudeService &service, std::vector<qint64> &arrived)
{
    EventStream stream = service.stream({ChatMessage::user(QStringLiteral("bench"))}, {});
    while (auto event = co_await stream.next()) {
        // Stamped before the event is examined, so parsing the number is not counted. Events of
        // other kinds, and texts that are not a number in range, are passed over.
        const qint64 at = nowNs();
        if (const auto *text = std::get_if<AIServiceEvents::TextDelta>(&*event)) {
            const int index = indexOfText(text->text);
            if (index >= 0 && index < int(arrived.size()))
                arrived[index] = at;
        }
    }
}

// The floor: a socket, a line buffer and a search for the number in each data line.
void readThroughSocket(quint16 port, std::vector<qint64> &arrived)
{
    QTcpSocket socket;
    QByteArray buffer;
    bool done = false;
    // A read can end in the middle of a line. Complete lines are handled, and the bytes after the
    // last newline stay in the buffer for the next read.
    QObject::connect(&socket, &QTcpSocket::readyRead, [&] {
        buffer += socket.readAll();
        qsizetype start = 0;
        for (qsizetype end; (end = buffer.indexOf('\n', start)) >= 0; start = end + 1) {
            const QByteArrayView line = QByteArrayView(buffer).sliced(start, end - start);
            if (!line.startsWith("data: "))
                continue;
            const qint64 at = nowNs();
            const qsizetype text = line.indexOf("\"text\":\"");
            if (text < 0)
                continue;
            // 8 is the length of the searched key with its quotes and colon, so for "text":"42"
            // the rest begins at 42 and the number ends at the next quote.
            const QByteArrayView rest = line.sliced(text + 8);
            const int index = rest.first(rest.indexOf('"')).toInt();
            if (index >= 0 && index < int(arrived.size()))
                arrived[index] = at;
        }
        buffer.remove(0, start);
    });
    // The end of the connection is what ends the loop below, which sleeps until there are events
    // to process.
    QObject::connect(&socket, &QTcpSocket::disconnected, [&] { done = true; });
    socket.connectToHost(QStringLiteral("127.0.0.1"), port);
    const QByteArray body = "{}";
    socket.write("POST /v1/messages HTTP/1.1\r\nHost: 127.0.0.1\r\nContent-Type: application/json\r\n"
                 "Content-Length: "
                 + QByteArray::number(body.size()) + "\r\n\r\n" + body);
    while (!done)
        QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents);
}

struct Summary {
    double medianUs = 0;
    double p99Us = 0;
    int samples = 0;
};

Summary summarise(const ServerThread &server, const std::vector<qint64> &arrived)
{
    std::vector<double> latencies;
    for (int i = 0; i < int(arrived.size()); ++i) {
        // An event counts when both of its stamps are set, so the samples column shows how many
        // got through. Nanoseconds become microseconds here.
        if (arrived[i] > 0 && server.written(i) > 0)
            latencies.push_back(double(arrived[i] - server.written(i)) / 1000.0);
    }
    std::sort(latencies.begin(), latencies.end());
    Summary out;
    out.samples = int(latencies.size());
    if (latencies.empty())
        return out;
    // With 1000 samples these are the sorted elements 500 and 990.
    out.medianUs = latencies[latencies.size() / 2];
    out.p99Us = latencies[std::min(latencies.size() - 1, latencies.size() * 99 / 100)];
    return out;
}

}  // namespace

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    // A proxy taken from the system settings could otherwise stand between the client and the
    // local server.
    QNetworkProxy::setApplicationProxy(QNetworkProxy::NoProxy);
    // atoi gives 0 for text that is no number, which becomes 10 events or 1 round. At least one
    // round is needed, since middle below indexes into its list.
    const int events = argc > 1 ? std::max(10, atoi(argv[1])) : 1000;
    const int rounds = argc > 2 ? std::max(1, atoi(argv[2])) : 3;

    std::printf("%d events per round, %d ms apart, %d rounds\n", events, pauseMs, rounds);
    std::printf("%-8s %-8s %12s %12s %8s\n", "round", "reader", "median us", "p99 us", "events");
    std::vector<double> clientMedians, bareMedians, clientP99s, bareP99s;
    for (int round = 1; round <= rounds; ++round) {
        for (const bool bare : {true, false}) {
            // A new server and new arrival times for each pass, so no stamps carry over from the
            // other reader. The response is queued before the reader connects.
            ServerThread server(events);
            server.enqueue(answer(events));
            std::vector<qint64> arrived(events, 0);
            if (bare) {
                readThroughSocket(server.port(), arrived);
            } else {
                ClaudeService service(QStringLiteral("sk-bench"), QStringLiteral("claude-bench"),
                                      QStringLiteral("claude-bench"), std::nullopt, server.baseUrl());
                QCoro::waitFor(readThroughClient(service, arrived));
            }
            const Summary s = summarise(server, arrived);
            std::printf("%-8d %-8s %12.1f %12.1f %8d\n", round, bare ? "socket" : "client", s.medianUs, s.p99Us,
                        s.samples);
            (bare ? bareMedians : clientMedians).push_back(s.medianUs);
            (bare ? bareP99s : clientP99s).push_back(s.p99Us);
        }
    }
    // Sorts its own copy. For an even count it takes the upper of the two middle values, so 4
    // rounds give the third.
    const auto middle = [](std::vector<double> values) {
        std::sort(values.begin(), values.end());
        return values[values.size() / 2];
    };
    const double clientMedian = middle(clientMedians), bareMedian = middle(bareMedians);
    const double clientP99 = middle(clientP99s), bareP99 = middle(bareP99s);
    std::printf("\nclient/socket ratio: median %.2f (%.1f us / %.1f us), p99 %.2f (%.1f us / %.1f us)\n",
                clientMedian / bareMedian, clientMedian, bareMedian, clientP99 / bareP99, clientP99, bareP99);
    return 0;
}
