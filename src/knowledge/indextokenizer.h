#pragma once

#include <QByteArray>
#include <QByteArrayView>
#include <QString>
#include <QStringList>
#include <QStringView>
#include <functional>

// The full-text engine's own tokenizer, unicode61 with diacritics removed, run outside any index.
// Terms made with it are folded exactly as the engine folded the indexed text (it keeps ß, full-
// width letters and ligatures, lower-cases Σ to σ, and treats most combining marks as breaks),
// so a query never asks for a form the index does not hold. Safe from any thread: each thread
// has a tokenizer of its own.
namespace IndexTokenizer {
// The tokenizer clause of the index's full-text table.
inline constexpr char tableOptions[] = "unicode61 remove_diacritics 2";

// The folded tokens of `text`, in order, repeats kept.
QStringList tokens(QStringView text);
// `text` with every token folded and everything between tokens kept as it stands: "Docs/Über.MD"
// gives "docs/uber.md".
QString fold(QStringView text);
QByteArray foldUtf8(QByteArrayView utf8);
// The same over UTF-8: calls `token` with each folded token and its byte range in `utf8`.
// False when the engine is not available (an SQLite built without full-text search).
bool forEachToken(QByteArrayView utf8,
                  const std::function<void(QByteArrayView token, qsizetype start, qsizetype end)> &token);
}  // namespace IndexTokenizer
