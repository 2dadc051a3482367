#include "compressedreplies.h"

#include <zlib.h>

namespace CompressedReplies {

QByteArray gzip(const QByteArray &bytes)
{
    z_stream stream{};
    // 15 window bits plus 16: a gzip header and trailer instead of zlib's.
    deflateInit2(&stream, Z_BEST_COMPRESSION, Z_DEFLATED, 15 + 16, 9, Z_DEFAULT_STRATEGY);
    QByteArray out(qsizetype(deflateBound(&stream, uLong(bytes.size()))), Qt::Uninitialized);
    stream.next_in = reinterpret_cast<Bytef *>(const_cast<char *>(bytes.constData()));
    stream.avail_in = uInt(bytes.size());
    stream.next_out = reinterpret_cast<Bytef *>(out.data());
    stream.avail_out = uInt(out.size());
    deflate(&stream, Z_FINISH);
    out.truncate(qsizetype(stream.total_out));
    deflateEnd(&stream);
    return out;
}

namespace {

// `body` under a 200 that says it is gzip, announcing more than it sends and then holding the
// connection, so that nothing but the decoding can end the reply before the idle time-out.
FakeResponse gzipReply(const QByteArray &body, const QByteArray &contentType)
{
    FakeResponse response = FakeResponse::reply(200, body, contentType)
                                .withHeader("Content-Encoding", "gzip")
                                .endingWith(FakeResponse::Ending::Stall);
    response.contentLength = body.size() + 4096;
    return response;
}

}  // namespace

FakeResponse notGzip(const QByteArray &contentType)
{
    return gzipReply("{\"message\": \"this was never compressed\"}", contentType);
}

FakeResponse gzipBomb(qint64 inflated, const QByteArray &contentType)
{
    return gzipReply(gzip(QByteArray(inflated, '\0')), contentType);
}

}  // namespace CompressedReplies
