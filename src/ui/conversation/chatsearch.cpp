/*
 * Finds chats by title first and then by message text. A search splits the query into folded
 * tokens, takes the chats whose titles match, and loads the texts of the others into m_cache in
 * parallel. Those texts are then matched in parallel slices, and each content match gets a snippet
 * cut from around its first hit. The order matters: the cache is filled on the calling thread
 * before the workers read it, and must not change while they run. Cached texts are renewed when a
 * chat's updatedAt differs.
 */
#include "chatsearch.h"

#include "chatthread.h"

#include <QFile>
#include <QSet>
#include <QTextBoundaryFinder>
#include <QtConcurrent>

#include <algorithm>
#include <cstring>

namespace {

// Byte offset of the first occurrence, or -1. It matches anywhere, also inside a word, unlike the
// title match, which wants the beginning of one.
qsizetype find(const QByteArray &haystack, const QByteArray &needle)
{
    const void *at = memmem(haystack.constData(), size_t(haystack.size()), needle.constData(), size_t(needle.size()));
    return at ? qsizetype(static_cast<const char *>(at) - haystack.constData()) : -1;
}

// Every query word is the beginning of a word of the title.
bool titleMatches(const QStringList &titleWords, const QStringList &tokens)
{
    return std::all_of(tokens.cbegin(), tokens.cend(), [&](const QString &token) {
        return std::any_of(titleWords.cbegin(), titleWords.cend(),
                           [&](const QString &word) { return word.startsWith(token); });
    });
}

// Judged by the first code point alone, putting a surrogate pair together first.
bool isBlank(QStringView grapheme)
{
    return !grapheme.isEmpty()
        && QChar::isSpace(grapheme.at(0).isHighSurrogate() && grapheme.size() > 1
                              ? QChar::surrogateToUcs4(grapheme.at(0), grapheme.at(1))
                              : char32_t(grapheme.at(0).unicode()));
}

// Text in which every code unit is a character of its own: ASCII without carriage returns (a CR LF
// pair is one character).
bool isPlain(QStringView text)
{
    return std::all_of(text.cbegin(), text.cend(), [](QChar c) { return c.unicode() < 0x80 && c != u'\r'; });
}

// Markdown signs are taken out after the piece was measured, so the result can be shorter than
// snippetLength. `cut` tells that text was left out before the piece.
QString cleaned(QStringView piece, bool cut)
{
    QString text = piece.toString();
    text.replace(QLatin1Char('\n'), QLatin1Char(' '));
    text.removeIf([](QChar c) { return c == u'*' || c == u'`' || c == u'#' || c == u'>'; });
    return cut ? QStringLiteral("…") + text : text;
}

// The same walk as over characters, by index.
std::optional<QString> plainSnippetWithin(QStringView window, bool openStart, bool openEnd, qsizetype hit)
{
    // `hit` counts from the window's start, not the text's. An empty result asks snippet() for a
    // larger window.
    qsizetype start = hit - ChatSearch::snippetLead;
    if (start <= 0 && openStart)
        return std::nullopt;
    start = std::max<qsizetype>(start, 0);
    if (start > 0 || openStart) {
        const qsizetype last = start + ChatSearch::snippetWordReach;
        // The search for a blank could run past the window, where the text goes on unseen.
        if (last >= window.size() && openEnd)
            return std::nullopt;
        for (qsizetype at = start; at <= last && at < window.size(); ++at) {
            if (window.at(at).isSpace()) {
                // Only the first blank counts. When none is in reach, the snippet begins inside a
                // word.
                start = at + 1;
                break;
            }
        }
    }
    const qsizetype end = start + ChatSearch::snippetLength;
    if (end > window.size() && openEnd)
        return std::nullopt;
    return cleaned(window.sliced(start, std::min(end, window.size()) - start), start > 0 || openStart);
}

}  // namespace

ChatSearch::ChatSearch(QString threadsFolder) : m_folder(std::move(threadsFolder)) {}

QList<ChatSearch::Match> ChatSearch::search(const QString &query, const QList<ThreadIndexEntry> &entries)
{
    const QStringList tokens = SearchFolding::tokenize(query);
    QList<Match> matches;
    // A query without words lists every chat in the given order, without snippets.
    if (tokens.isEmpty()) {
        matches.reserve(entries.size());
        for (const ThreadIndexEntry &entry : entries)
            matches.append({entry.id, std::nullopt});
        return matches;
    }

    // Pointers into `entries`, which outlives them, as all the work ends before this method
    // returns.
    QList<const ThreadIndexEntry *> rest;
    for (const ThreadIndexEntry &entry : entries) {
        if (titleMatches(titleWords(entry), tokens))
            matches.append({entry.id, std::nullopt});
        else
            rest.append(&entry);
    }
    prepareTexts(rest);

    QList<QByteArray> needles;
    for (const QString &token : tokens)
        needles.append(token.toUtf8());
    // The texts are all cached now and only read: the chats are matched in slices at once, and the
    // slices' matches joined in order.
    constexpr qsizetype sliceSize = 256;
    QList<std::pair<qsizetype, qsizetype>> slices;
    // 600 chats give the slices 0 to 256, 256 to 512 and 512 to 600, the end excluded.
    for (qsizetype from = 0; from < rest.size(); from += sliceSize)
        slices.append({from, std::min(rest.size(), from + sliceSize)});
    const auto matchSlice = [&](const std::pair<qsizetype, qsizetype> &slice) {
        QList<Match> found;
        for (qsizetype i = slice.first; i < slice.second; ++i) {
            // Needs no check for a missing entry, since prepareTexts() has put in every chat of
            // `rest`. This runs on worker threads, so it must stay a const lookup.
            const Text &text = *m_cache.constFind(rest.at(i)->id);
            // The hit is a byte offset in the folded UTF-8 and has to be mapped back to an index
            // in the original text before cutting.
            if (const std::optional<qsizetype> hit = contentHit(text, needles))
                found.append({rest.at(i)->id, snippet(text.text, text.folded.originalIndex(text.text, *hit))});
        }
        return found;
    };
    // blockingMapped keeps the order of its input, so content matches follow the order of
    // `entries`.
    const QList<QList<Match>> found = QtConcurrent::blockingMapped<QList<QList<Match>>>(slices, matchSlice);
    for (const QList<Match> &slice : found)
        matches.append(slice);
    return matches;
}

std::optional<qsizetype> ChatSearch::contentHit(const Text &text, const QList<QByteArray> &needles)
{
    // A quick test that can only rule a text out; a text that passes is still searched. All
    // needles must occur, in any order, and the first one's position is the hit. `needles` must
    // not be empty.
    const bool possible = std::all_of(needles.cbegin(), needles.cend(),
                                      [&](const QByteArray &needle) { return text.grams.mayContain(needle); });
    if (!possible)
        return std::nullopt;
    const qsizetype first = find(text.folded.utf8, needles.constFirst());
    if (first < 0)
        return std::nullopt;
    const bool all = std::all_of(needles.cbegin() + 1, needles.cend(),
                                 [&](const QByteArray &needle) { return find(text.folded.utf8, needle) >= 0; });
    return all ? std::optional<qsizetype>(first) : std::nullopt;
}

QString ChatSearch::cachedText(const ThreadIndexEntry &entry)
{
    return textOf(entry).text;
}

// May insert into m_cache, so it is not for the workers. The reference holds only until the cache
// next changes.
const ChatSearch::Text &ChatSearch::textOf(const ThreadIndexEntry &entry)
{
    auto found = m_cache.find(entry.id);
    if (found == m_cache.end() || found->updated != entry.updatedAt)
        found = m_cache.insert(entry.id, readText(entry));
    return *found;
}

// Runs on worker threads and touches no cache. A file that cannot be opened or parsed gives an
// empty text, which is cached like any other and not read again until updatedAt differs.
ChatSearch::Text ChatSearch::readText(const ThreadIndexEntry &entry) const
{
    // The file name is the UUID in upper case without braces, which matters where file names are
    // case-sensitive.
    QFile file(m_folder + QLatin1Char('/') + entry.id.toString(QUuid::WithoutBraces).toUpper()
               + QStringLiteral(".json"));
    std::optional<ChatThread> thread;
    if (file.open(QIODevice::ReadOnly))
        thread = ChatThread::fromBytes(file.readAll());
    QStringList parts;
    if (thread) {
        for (const StoredMessage &message : std::as_const(thread->messages)) {
            // System messages and messages carrying tool results are not searched.
            if (message.role != StoredMessage::Role::System && message.toolResults.isEmpty())
                parts.append(message.content);
        }
    }
    Text text;
    text.updated = entry.updatedAt;
    text.text = parts.join(QLatin1Char('\n'));
    text.folded = SearchFolding::foldText(text.text);
    text.grams = GramFilter(text.folded.utf8);
    return text;
}

void ChatSearch::prepareTexts(const QList<const ThreadIndexEntry *> &entries)
{
    QList<const ThreadIndexEntry *> missing;
    QSet<QUuid> seen;
    for (const ThreadIndexEntry *entry : entries) {
        const auto found = m_cache.constFind(entry->id);
        if ((found == m_cache.constEnd() || found->updated != entry->updatedAt) && !seen.contains(entry->id)) {
            seen.insert(entry->id);
            missing.append(entry);
        }
    }
    // Reading and folding are independent per chat; the cache is only touched here. A chat listed
    // twice has one text.
    const QList<Text> texts = QtConcurrent::blockingMapped<QList<Text>>(
        missing, [this](const ThreadIndexEntry *entry) { return readText(*entry); });
    // The results come in the order of `missing`, so the same index pairs a chat with its text.
    for (qsizetype i = 0; i < missing.size(); ++i)
        m_cache.insert(missing.at(i)->id, texts.at(i));
}

// Keyed by the title rather than the chat, so a renamed chat needs no invalidation and equal
// titles share one entry.
const QStringList &ChatSearch::titleWords(const ThreadIndexEntry &entry)
{
    auto found = m_titleWords.find(entry.title);
    if (found == m_titleWords.end())
        found = m_titleWords.insert(entry.title, SearchFolding::tokenize(entry.title));
    return *found;
}

QString ChatSearch::snippet(const QString &text, qsizetype hit)
{
    hit = std::clamp<qsizetype>(hit, 0, text.size());
    // Characters are found in a window around the hit, not the whole text: the finder analyses all
    // it is given. The window grows when a walk reaches one of its inner edges.
    for (qsizetype reach = 256;; reach *= 4) {
        const qsizetype from = std::max<qsizetype>(0, hit - reach);
        const qsizetype to = std::min<qsizetype>(text.size(), hit + 2 * reach);
        const std::optional<QString> piece = snippetWithin(text, from, to, hit);
        if (piece)
            return *piece;
    }
}

std::optional<QString> ChatSearch::snippetWithin(const QString &text, qsizetype from, qsizetype to, qsizetype hit)
{
    const QStringView window = QStringView(text).sliced(from, to - from);
    // Plain text needs no boundary analysis, as indexes and characters are the same there.
    if (isPlain(window))
        return plainSnippetWithin(window, from > 0, to < text.size(), hit - from);
    QTextBoundaryFinder graphemes(QTextBoundaryFinder::Grapheme, window.data(), int(window.size()));
    const bool openStart = from > 0;
    const bool openEnd = to < text.size();

    // Up to snippetLead characters back from the hit.
    graphemes.setPosition(hit - from);
    // A hit inside a character moves back to that character's beginning.
    qsizetype start = graphemes.isAtBoundary() ? graphemes.position() : graphemes.toPreviousBoundary();
    for (qsizetype i = 0; i < snippetLead && start > 0; ++i)
        start = graphemes.toPreviousBoundary();
    // An open window may begin in the middle of a character, so a walk that reaches its start is
    // not to be relied on.
    if (start <= 0 && openStart)
        return std::nullopt;
    start = std::max<qsizetype>(start, 0);

    // Begin after a blank close by rather than inside a word.
    if (start > 0 || openStart) {
        graphemes.setPosition(start);
        qsizetype at = start;
        // `at` is where the current character begins and `next` where it ends, so a blank is
        // skipped whole.
        for (qsizetype i = 0; i <= snippetWordReach && at < window.size(); ++i) {
            const qsizetype next = graphemes.toNextBoundary();
            if (next < 0)
                break;
            if (isBlank(window.sliced(at, next - at))) {
                start = next;
                break;
            }
            at = next;
        }
        if (at >= window.size() && openEnd)
            return std::nullopt;
    }

    graphemes.setPosition(start);
    qsizetype end = start;
    qsizetype counted = 0;
    // Counts characters, not code units, so an emoji of several units counts once and is never
    // split.
    for (; counted < snippetLength && end < window.size(); ++counted)
        end = graphemes.toNextBoundary();
    // The window ran out before the snippet was full, though the text goes on.
    if (counted < snippetLength && openEnd)
        return std::nullopt;

    return cleaned(window.sliced(start, end - start), start > 0 || openStart);
}
