#pragma once

#include <QByteArray>
#include <QHash>
#include <QList>
#include <QObject>
#include <QPointer>
#include <QString>
#include <QTcpServer>
#include <QUrl>
#include <QUrlQuery>
#include <functional>
#include <optional>
#include <utility>

class QTcpSocket;

using HeaderList = QList<std::pair<QByteArray, QByteArray>>;

// One scripted reply. The status line and headers go out at once; then each chunk after its
// delay; then the reply ends as `ending` says.
struct FakeResponse {
    // One write; with Chunked framing, one HTTP chunk.
    struct Chunk {
        QByteArray bytes;
        int delayMs = 0;
        // Waits for FakeHttpServer::release() before its delay starts.
        bool held = false;
    };
    enum class Framing { Chunked, ContentLength };
    enum class Ending {
        Complete,  // finish the body and close
        Stall,  // keep the socket open and send nothing more
        Cut,  // close the connection after the last chunk, without finishing the body
    };

    int status = 200;
    HeaderList headers;
    QList<Chunk> chunks;
    Framing framing = Framing::Chunked;
    Ending ending = Ending::Complete;
    // With Content-Length framing: the length announced; -1 announces the chunks' total (so a
    // Cut needs a larger value to look cut to the client).
    qint64 contentLength = -1;

    // A whole body at once, framed by Content-Length.
    static FakeResponse reply(int status, const QByteArray &body, const QByteArray &contentType = "application/json");
    // A chunked stream of the given chunks, each sent `delayMs` after the previous one.
    static FakeResponse stream(const QList<QByteArray> &chunks, int delayMs = 0,
                               const QByteArray &contentType = "text/event-stream");
    FakeResponse &withHeader(const QByteArray &name, const QByteArray &value);
    // Appends a chunk that waits for FakeHttpServer::release().
    FakeResponse &thenHeld(const QByteArray &bytes);
    FakeResponse &endingWith(Ending how);
};

// A request as the server received it.
struct RecordedRequest {
    QByteArray method;
    QByteArray target;  // path and query, as sent
    HeaderList headers;
    QByteArray body;

    QString path() const;
    QUrlQuery query() const;
    // The query items as a form-decoding server reads them: "+" is a blank, then
    // percent-decoding.
    QList<std::pair<QString, QString>> decodedQuery() const;
    // The first header of that name, compared without regard to case; empty when absent.
    QByteArray header(const QByteArray &name) const;
    bool hasHeader(const QByteArray &name) const;
};

// A loopback HTTP/1.1 server for tests that replays scripted replies, one request per connection
// ("Connection: close"), and records what clients sent. A request takes the next reply queued
// for its path, else the next reply of the common queue, else gets a 500.
class FakeHttpServer : public QObject {
    Q_OBJECT
public:
    explicit FakeHttpServer(QObject *parent = nullptr);
    ~FakeHttpServer() override;

    bool isListening() const
    {
        return m_server.isListening();
    }
    quint16 port() const
    {
        return m_server.serverPort();
    }
    // A loopback port with nothing listening on it.
    static quint16 closedPort();
    // "http://127.0.0.1:PORT", no slash at the end, for clients that append paths as text.
    QString baseUrl() const;
    QUrl url(const QString &pathAndQuery = QStringLiteral("/")) const;

    void enqueue(const FakeResponse &response);
    void enqueue(const QString &path, const FakeResponse &response);
    // Asked first for every request: a reply of its own choosing, or none to take the queues'.
    using Responder = std::function<std::optional<FakeResponse>(const RecordedRequest &)>;
    void setResponder(Responder responder)
    {
        m_responder = std::move(responder);
    }
    int pendingResponses() const;

    const QList<RecordedRequest> &requests() const
    {
        return m_requests;
    }
    // Replies waiting at a held chunk. release() lets the one that has waited longest go on; with
    // none waiting, the next held chunk goes without waiting.
    int heldCount() const;
    void release();
    // Connections the client closed before the server was done with them (an abort, a time-out).
    int clientClosedCount() const
    {
        return m_clientClosed;
    }

Q_SIGNALS:
    void requestArrived(int index);
    void clientClosed();
    // A chunk of a reply has just been handed to the socket (for latency measurements).
    void chunkWritten(int index);

private:
    struct Connection {
        QByteArray received;
        bool answered = false;
        bool serverClosing = false;
    };

    void accept();
    void readFrom(QTcpSocket *socket);
    void forget(QTcpSocket *socket);
    FakeResponse takeResponse(const QString &path);
    void respond(QTcpSocket *socket, const FakeResponse &response);
    void sendChunk(QTcpSocket *socket, const FakeResponse &response, int index);
    void scheduleChunk(QTcpSocket *socket, const FakeResponse &response, int index);
    void close(QTcpSocket *socket);

    QTcpServer m_server;
    QHash<QTcpSocket *, Connection> m_connections;
    QList<FakeResponse> m_common;
    QHash<QString, QList<FakeResponse>> m_byPath;
    QList<RecordedRequest> m_requests;
    struct Held {
        QPointer<QTcpSocket> socket;
        FakeResponse response;
        int index = 0;
    };
    QList<Held> m_held;
    Responder m_responder;
    int m_releases = 0;
    int m_clientClosed = 0;
};
