#pragma once

#include <QByteArray>
#include <QByteArrayView>
#include <QString>
#include <QStringList>
#include <QStringView>
#include <functional>

struct sqlite3;

// The full-text engine's own tokenizer, unicode61 with diacritics removed, run outside any index.
// Terms made with it are folded exactly as the engine folded the indexed text (it keeps ß, full-
// width letters and ligatures, lower-cases Σ to σ, and treats most combining marks as breaks),
// so a query never asks for a form the index does not hold. Safe from any thread: each thread
// has a tokenizer of its own.
//
// Chinese, Japanese and Korean are written without spaces, so the engine's tokens there are whole
// runs between punctuation. The index's own tokenizer ("velnora_cjk", over the same unicode61)
// therefore cuts every run of Han, Kana and Hangul into overlapping pairs of characters, and
// keeps a run's last character as well, in the place of its last pair: "東京都" is "東京" and "京都"
// (and "都"). A word of two or more characters is then asked for as the phrase of its pairs,
// which finds it wherever a note holds it and never where its characters only stand apart; one
// character is asked for as a prefix. Letters of other scripts stay as unicode61 makes them.
namespace IndexTokenizer {
// The tokenizer clause of the index's full-text table; `registerWith` must have run on the
// connection before the table is used.
inline constexpr char tableOptions[] = "velnora_cjk";
inline constexpr char tokenizerName[] = "velnora_cjk";
// Adds the index's tokenizer to a connection. False when the engine lacks full-text search.
bool registerWith(sqlite3 *db);

// Whether the character belongs to a script written without spaces between words.
bool isCjk(char32_t c);
// Whether a token or term is such a run (it holds such a character).
bool hasCjk(QStringView text);

// The folded tokens of `text`, in order, repeats kept; a run of Han, Kana or Hangul inside a
// token of the engine is a token of its own ("q3予算" gives "q3" and "予算").
QStringList tokens(QStringView text);
// `text` with every token folded and everything between tokens kept as it stands: "Docs/Über.MD"
// gives "docs/uber.md".
QString fold(QStringView text);
QByteArray foldUtf8(QByteArrayView utf8);
// The engine's unicode61 tokens over UTF-8 (whole runs, not pairs): calls `token` with each folded
// token and its byte range in `utf8`. False when the engine is not available (an SQLite built
// without full-text search).
bool forEachToken(QByteArrayView utf8,
                  const std::function<void(QByteArrayView token, qsizetype start, qsizetype end)> &token);
}  // namespace IndexTokenizer
