#include "chatsearch.h"

#include "chatthread.h"

#include <QFile>
#include <QSet>
#include <QTextBoundaryFinder>
#include <QtConcurrent>

#include <algorithm>
#include <cstring>

namespace {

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

bool isBlank(QStringView grapheme)
{
    return !grapheme.isEmpty()
        && QChar::isSpace(grapheme.at(0).isHighSurrogate() && grapheme.size() > 1
                              ? QChar::surrogateToUcs4(grapheme.at(0), grapheme.at(1))
                              : char32_t(grapheme.at(0).unicode()));
}

}  // namespace

ChatSearch::ChatSearch(QString threadsFolder) : m_folder(std::move(threadsFolder)) {}

QList<ChatSearch::Match> ChatSearch::search(const QString &query, const QList<ThreadIndexEntry> &entries)
{
    const QStringList tokens = SearchFolding::tokenize(query);
    QList<Match> matches;
    if (tokens.isEmpty()) {
        matches.reserve(entries.size());
        for (const ThreadIndexEntry &entry : entries)
            matches.append({entry.id, std::nullopt});
        return matches;
    }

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
    for (const ThreadIndexEntry *entry : std::as_const(rest)) {
        const Text &text = textOf(*entry);
        const qsizetype first = find(text.folded.utf8, needles.constFirst());
        if (first < 0)
            continue;
        const bool all = std::all_of(needles.cbegin() + 1, needles.cend(),
                                     [&](const QByteArray &needle) { return find(text.folded.utf8, needle) >= 0; });
        if (all)
            matches.append({entry->id, snippet(text.text, text.folded.originalIndex(text.text, first))});
    }
    return matches;
}

QString ChatSearch::cachedText(const ThreadIndexEntry &entry)
{
    return textOf(entry).text;
}

const ChatSearch::Text &ChatSearch::textOf(const ThreadIndexEntry &entry)
{
    auto found = m_cache.find(entry.id);
    if (found == m_cache.end() || found->updated != entry.updatedAt)
        found = m_cache.insert(entry.id, readText(entry));
    return *found;
}

ChatSearch::Text ChatSearch::readText(const ThreadIndexEntry &entry) const
{
    QFile file(m_folder + QLatin1Char('/') + entry.id.toString(QUuid::WithoutBraces).toUpper()
               + QStringLiteral(".json"));
    std::optional<ChatThread> thread;
    if (file.open(QIODevice::ReadOnly))
        thread = ChatThread::fromBytes(file.readAll());
    QStringList parts;
    if (thread) {
        for (const StoredMessage &message : std::as_const(thread->messages)) {
            if (message.role != StoredMessage::Role::System && message.toolResults.isEmpty())
                parts.append(message.content);
        }
    }
    Text text{entry.updatedAt, parts.join(QLatin1Char('\n')), {}};
    text.folded = SearchFolding::foldText(text.text);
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
    if (missing.size() < 2)
        return;  // textOf() reads a single one itself
    // Reading and folding are independent per chat; the cache is only touched here.
    const QList<Text> texts = QtConcurrent::blockingMapped<QList<Text>>(
        missing, [this](const ThreadIndexEntry *entry) { return readText(*entry); });
    for (qsizetype i = 0; i < missing.size(); ++i)
        m_cache.insert(missing.at(i)->id, texts.at(i));
}

const QStringList &ChatSearch::titleWords(const ThreadIndexEntry &entry)
{
    auto found = m_titleWords.find(entry.title);
    if (found == m_titleWords.end())
        found = m_titleWords.insert(entry.title, SearchFolding::tokenize(entry.title));
    return *found;
}

QString ChatSearch::snippet(const QString &text, qsizetype hit)
{
    QTextBoundaryFinder graphemes(QTextBoundaryFinder::Grapheme, text);
    // Up to snippetLead characters back from the hit.
    graphemes.setPosition(std::clamp<qsizetype>(hit, 0, text.size()));
    qsizetype start = graphemes.isAtBoundary() ? graphemes.position() : graphemes.toPreviousBoundary();
    for (qsizetype i = 0; i < snippetLead && start > 0; ++i)
        start = graphemes.toPreviousBoundary();
    start = std::max<qsizetype>(start, 0);

    // Begin after a blank close by rather than inside a word.
    if (start > 0) {
        graphemes.setPosition(start);
        qsizetype at = start;
        for (qsizetype i = 0; i <= snippetWordReach && at < text.size(); ++i) {
            const qsizetype next = graphemes.toNextBoundary();
            if (isBlank(QStringView(text).sliced(at, next - at))) {
                start = next;
                break;
            }
            at = next;
        }
    }

    graphemes.setPosition(start);
    qsizetype end = start;
    for (qsizetype i = 0; i < snippetLength && end < text.size(); ++i)
        end = graphemes.toNextBoundary();

    QString piece = text.sliced(start, end - start);
    piece.replace(QLatin1Char('\n'), QLatin1Char(' '));
    piece.removeIf([](QChar c) { return c == u'*' || c == u'`' || c == u'#' || c == u'>'; });
    return start > 0 ? QStringLiteral("…") + piece : piece;
}
