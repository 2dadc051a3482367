#pragma once

#include "fakehttpserver.h"

#include <QByteArray>

// Replies whose body is gzip-encoded, for clients that must fail on a body they cannot decode.
namespace CompressedReplies {

// `bytes` in the gzip format.
QByteArray gzip(const QByteArray &bytes);
// The replies announce more than they send and then hold the connection, so that only the
// decoding error can end them before the idle time-out.
// A 200 reply that says "Content-Encoding: gzip" over bytes that are not gzip.
FakeResponse notGzip(const QByteArray &contentType = "application/json");
// A 200 reply of a small gzip body that inflates to `inflated` zero bytes.
FakeResponse gzipBomb(qint64 inflated, const QByteArray &contentType = "application/json");

}  // namespace CompressedReplies
