/*
 * Answers HTTP requests on a loopback port from scripted replies, driven by signals and timers on
 * the event loop. A new socket gets an entry in m_connections, and its bytes collect there until a
 * whole request is in. The request is recorded and announced, and then a reply is chosen from the
 * responder, the queue for its path or the common queue. After the head, sendChunk and
 * scheduleChunk take turns until the script runs out and its ending applies. A held chunk pauses
 * this until release() is called.
 */
#include "fakehttpserver.h"

#include <algorithm>

#include <QHostAddress>
#include <QTcpSocket>
#include <QTimer>

namespace {

// Codes not listed get a placeholder; clients go by the number, not by this text.
QByteArray reasonPhrase(int status)
{
    switch (status) {
    case 200:
        return "OK";
    case 201:
        return "Created";
    case 204:
        return "No Content";
    case 400:
        return "Bad Request";
    case 401:
        return "Unauthorized";
    case 403:
        return "Forbidden";
    case 404:
        return "Not Found";
    case 429:
        return "Too Many Requests";
    case 500:
        return "Internal Server Error";
    case 502:
        return "Bad Gateway";
    case 503:
        return "Service Unavailable";
    case 529:
        return "Overloaded";
    default:
        return "Status";
    }
}

}  // namespace

FakeResponse FakeResponse::reply(int status, const QByteArray &body, const QByteArray &contentType)
{
    FakeResponse response;
    response.status = status;
    response.framing = Framing::ContentLength;
    response.headers.append({"Content-Type", contentType});
    response.chunks.append({body, 0});
    return response;
}

// The delay comes before each chunk, the first included, so three chunks at 5 ms take about 15 ms.
// The status and framing stay at the defaults of FakeResponse.
FakeResponse FakeResponse::stream(const QList<QByteArray> &chunks, int delayMs, const QByteArray &contentType)
{
    FakeResponse response;
    response.headers.append({"Content-Type", contentType});
    for (const QByteArray &bytes : chunks)
        response.chunks.append({bytes, delayMs});
    return response;
}

// Adds a chunk that waits for FakeHttpServer::release() instead of a delay. It returns the reply
// itself so that calls can be chained.
FakeResponse &FakeResponse::thenHeld(const QByteArray &bytes)
{
    chunks.append(Chunk{bytes, 0, true});
    return *this;
}

FakeResponse &FakeResponse::withHeader(const QByteArray &name, const QByteArray &value)
{
    headers.append({name, value});
    return *this;
}

FakeResponse &FakeResponse::endingWith(Ending how)
{
    ending = how;
    return *this;
}

// The target without its query, still percent-encoded: "/v1/models?limit=5" gives "/v1/models".
// Replies queued by path are looked up with this.
QString RecordedRequest::path() const
{
    const qsizetype question = target.indexOf('?');
    return QString::fromUtf8(question < 0 ? target : target.left(question));
}

QUrlQuery RecordedRequest::query() const
{
    const qsizetype question = target.indexOf('?');
    return QUrlQuery(question < 0 ? QString() : QString::fromUtf8(target.mid(question + 1)));
}

// Decodes the query the way a form is read: "q=a+b%2Bc" gives q and "a b+c". Order and repeated
// names are kept.
QList<std::pair<QString, QString>> RecordedRequest::decodedQuery() const
{
    QList<std::pair<QString, QString>> items;
    const qsizetype question = target.indexOf('?');
    if (question < 0)
        return items;
    for (QByteArray item : target.mid(question + 1).split('&')) {
        // This has to come before the percent-decoding, or an encoded plus, %2B, would turn into a
        // space as well.
        item.replace('+', ' ');
        const qsizetype equals = item.indexOf('=');
        // Without an equals sign the index is -1, for which left() returns the whole item, so a
        // bare "flag" becomes a name with an empty value.
        items.append(
            {QString::fromUtf8(QByteArray::fromPercentEncoding(item.left(equals))),
             QString::fromUtf8(QByteArray::fromPercentEncoding(equals < 0 ? QByteArray() : item.mid(equals + 1)))});
    }
    return items;
}

// The first of several headers with the same name wins. An absent header and an empty one both
// give an empty result; hasHeader tells them apart.
QByteArray RecordedRequest::header(const QByteArray &name) const
{
    for (const auto &[key, value] : headers) {
        if (key.compare(name, Qt::CaseInsensitive) == 0)
            return value;
    }
    return {};
}

bool RecordedRequest::hasHeader(const QByteArray &name) const
{
    for (const auto &header : headers) {
        if (header.first.compare(name, Qt::CaseInsensitive) == 0)
            return true;
    }
    return false;
}

FakeHttpServer::FakeHttpServer(QObject *parent) : QObject(parent)
{
    connect(&m_server, &QTcpServer::newConnection, this, &FakeHttpServer::accept);
    // Port 0 lets the system pick a free port, so several servers can run side by side.
    if (!m_server.listen(QHostAddress::LocalHost, 0))
        qWarning("FakeHttpServer: cannot listen: %s", qPrintable(m_server.errorString()));
}

FakeHttpServer::~FakeHttpServer()
{
    // The sockets outlive this object's members otherwise; let none of them call back.
    for (QTcpSocket *socket : m_connections.keys()) {
        // Disconnecting has to come first: abort() can emit disconnected, and forget() would then
        // change the map and schedule a second deletion. Deleting the socket also cancels its
        // pending chunk timers.
        socket->disconnect(this);
        socket->abort();
        delete socket;
    }
}

// Listens briefly to learn a port number that is free, then gives it up, so that a connection to
// it finds no listener.
quint16 FakeHttpServer::closedPort()
{
    QTcpServer server;
    server.listen(QHostAddress::LocalHost, 0);
    const quint16 port = server.serverPort();
    server.close();
    return port;
}

QString FakeHttpServer::baseUrl() const
{
    return QStringLiteral("http://127.0.0.1:%1").arg(port());
}

QUrl FakeHttpServer::url(const QString &pathAndQuery) const
{
    return QUrl(baseUrl() + pathAndQuery);
}

void FakeHttpServer::enqueue(const FakeResponse &response)
{
    m_common.append(response);
}

void FakeHttpServer::enqueue(const QString &path, const FakeResponse &response)
{
    m_byPath[path].append(response);
}

// Counts replies nobody has taken yet. One that is being sent or held has already left its queue.
int FakeHttpServer::pendingResponses() const
{
    qsizetype count = m_common.size();
    for (const auto &queue : m_byPath)
        count += queue.size();
    return int(count);
}

void FakeHttpServer::accept()
{
    // One signal may stand for several waiting connections, so the loop takes them all.
    while (QTcpSocket *socket = m_server.nextPendingConnection()) {
        m_connections.insert(socket, Connection());
        connect(socket, &QTcpSocket::readyRead, this, [this, socket] { readFrom(socket); });
        connect(socket, &QTcpSocket::disconnected, this, [this, socket] { forget(socket); });
    }
}

void FakeHttpServer::readFrom(QTcpSocket *socket)
{
    auto found = m_connections.find(socket);
    if (found == m_connections.end())
        return;
    Connection &connection = *found;
    connection.received += socket->readAll();
    if (connection.answered)
        return;  // one request per connection; anything after it is ignored

    // A request may come in any number of segments: wait for the whole head, then the body.
    const qsizetype headEnd = connection.received.indexOf("\r\n\r\n");
    // What has arrived so far stays in the connection, and the next readyRead tries again.
    if (headEnd < 0)
        return;
    RecordedRequest request;
    // Splitting at the line feed leaves a carriage return at the end of each line, which the
    // trimming below removes.
    const QList<QByteArray> lines = connection.received.left(headEnd).split('\n');
    const QList<QByteArray> requestLine = lines.value(0).trimmed().split(' ');
    request.method = requestLine.value(0);
    request.target = requestLine.value(1);
    for (qsizetype i = 1; i < lines.size(); ++i) {
        const qsizetype colon = lines[i].indexOf(':');
        // Skips lines without a colon or with nothing before it.
        if (colon > 0)
            request.headers.append({lines[i].left(colon).trimmed(), lines[i].mid(colon + 1).trimmed()});
    }
    // Without a Content-Length header this is 0, so the request counts as complete once its head
    // is in.
    const qint64 length = request.header("Content-Length").toLongLong();
    const qsizetype bodyStart = headEnd + 4;
    if (connection.received.size() - bodyStart < length)
        return;
    request.body = connection.received.mid(bodyStart, length);
    // Set before the signal and the reply, so that later bytes on this socket cannot bring a
    // second answer.
    connection.answered = true;

    m_requests.append(request);
    // A test may enqueue the reply in answer to this signal.
    Q_EMIT requestArrived(int(m_requests.size() - 1));
    // The responder is asked first; if it returns nothing, the queues decide.
    if (m_responder) {
        if (std::optional<FakeResponse> chosen = m_responder(request)) {
            respond(socket, *chosen);
            return;
        }
    }
    respond(socket, takeResponse(request.path()));
}

void FakeHttpServer::forget(QTcpSocket *socket)
{
    const auto found = m_connections.constFind(socket);
    if (found == m_connections.constEnd())
        return;
    // Read before the entry is erased. Unless close() marked the connection, the hang-up counts as
    // the client's.
    const bool byClient = !found->serverClosing;
    m_connections.erase(found);
    // This runs inside a signal of the socket itself, so the socket must not be deleted on the
    // spot.
    socket->deleteLater();
    if (byClient) {
        ++m_clientClosed;
        Q_EMIT clientClosed();
    }
}

// Replies go out in the order they were queued. Once the queue for a path is used up, that path
// falls back to the common queue, and after that to a 500 that names the path.
FakeResponse FakeHttpServer::takeResponse(const QString &path)
{
    if (auto queue = m_byPath.find(path); queue != m_byPath.end() && !queue->isEmpty())
        return queue->takeFirst();
    if (!m_common.isEmpty())
        return m_common.takeFirst();
    qWarning("FakeHttpServer: no scripted reply for %s", qPrintable(path));
    return FakeResponse::reply(500, "no scripted reply for " + path.toUtf8(), "text/plain");
}

void FakeHttpServer::respond(QTcpSocket *socket, const FakeResponse &response)
{
    QByteArray head = "HTTP/1.1 " + QByteArray::number(response.status) + ' ' + reasonPhrase(response.status) + "\r\n";
    for (const auto &[name, value] : response.headers)
        head += name + ": " + value + "\r\n";
    if (response.framing == FakeResponse::Framing::Chunked) {
        head += "Transfer-Encoding: chunked\r\n";
    } else {
        // A negative length means the sum of the chunks. A length set by the test is sent as it
        // stands, so a reply can promise more than it delivers.
        qint64 length = response.contentLength;
        if (length < 0) {
            length = 0;
            for (const auto &chunk : response.chunks)
                length += chunk.bytes.size();
        }
        head += "Content-Length: " + QByteArray::number(length) + "\r\n";
    }
    head += "Connection: close\r\n\r\n";
    socket->write(head);
    // Sends the head right away, so the client sees the status even while the first chunk is
    // delayed or held.
    socket->flush();
    sendChunk(socket, response, 0);
}

// Sends the chunk at this index or, past the last one, carries out the ending. A stall leaves the
// connection open. The other endings close it, but only Complete writes the zero-size chunk, so a
// chunked reply that ends otherwise looks cut off to the client.
void FakeHttpServer::sendChunk(QTcpSocket *socket, const FakeResponse &response, int index)
{
    const bool chunked = response.framing == FakeResponse::Framing::Chunked;
    if (index >= response.chunks.size()) {
        if (response.ending == FakeResponse::Ending::Stall)
            return;
        if (response.ending == FakeResponse::Ending::Complete && chunked)
            socket->write("0\r\n\r\n");
        close(socket);
        return;
    }
    if (response.chunks[index].held) {
        // A release that came before its chunk has been saved up, and it is used here instead of
        // waiting.
        if (m_releases == 0) {
            m_held.append(Held{socket, response, index});
            return;
        }
        --m_releases;
    }
    scheduleChunk(socket, response, index);
}

// Entries whose socket is gone stay in the list until release() drops them, so they are left out
// of the count.
int FakeHttpServer::heldCount() const
{
    return int(std::count_if(m_held.cbegin(), m_held.cend(), [](const Held &held) { return !held.socket.isNull(); }));
}

// Lets one held chunk go, the oldest whose connection still exists. Entries without a socket are
// dropped without using up the release. If none is left, the release is saved for the next held
// chunk.
void FakeHttpServer::release()
{
    while (!m_held.isEmpty()) {
        const Held held = m_held.takeFirst();
        if (held.socket) {
            scheduleChunk(held.socket, held.response, held.index);
            return;
        }
    }
    ++m_releases;
}

// The timer keeps its own copy of the reply, since the caller's may be gone when it fires. Even a
// delay of 0 goes through the event loop, so a long script does not nest its calls.
void FakeHttpServer::scheduleChunk(QTcpSocket *socket, const FakeResponse &response, int index)
{
    const bool chunked = response.framing == FakeResponse::Framing::Chunked;
    const FakeResponse::Chunk &chunk = response.chunks[index];
    // The socket is the timer's context: a connection that went away stops the script.
    QTimer::singleShot(chunk.delayMs, Qt::PreciseTimer, socket, [this, socket, response, index, chunked] {
        const QByteArray &bytes = response.chunks[index].bytes;
        // A chunk starts with its size in hexadecimal, so 26 bytes give "1a". An empty one is left
        // out in this framing, because size 0 would mark the end of the body.
        if (chunked && !bytes.isEmpty())
            socket->write(QByteArray::number(bytes.size(), 16) + "\r\n" + bytes + "\r\n");
        else if (!chunked)
            socket->write(bytes);
        socket->flush();
        Q_EMIT chunkWritten(index);
        // The signal above comes first, so a slot connected to it directly can call release()
        // before the next chunk is looked at.
        sendChunk(socket, response, index + 1);
    });
}

void FakeHttpServer::close(QTcpSocket *socket)
{
    auto found = m_connections.find(socket);
    if (found == m_connections.end())
        return;
    // Has to be set before the disconnect, which may report back at once; forget() would otherwise
    // count this as the client hanging up.
    found->serverClosing = true;
    socket->disconnectFromHost();  // sends what is still buffered, then closes
}
