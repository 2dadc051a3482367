/*
 * Splits an answer into text blocks and typed blocks by scanning for a fixed set of tag names.
 * parseBlocks computes the code ranges once, then alternates between OpeningTagFinder for the next
 * opening tag and closingTag for its end, moving a cursor forward through the text.
 * makeResponseBlock turns each tagged piece into a block through the factories, reading attributes
 * with tagAttribute. The finder caches positions, so it has to be asked with a cursor that does
 * not go back.
 */
#include "responseblock.h"

#include "coderanges.h"

#include <QRegularExpression>
#include <array>

namespace {

// The array in OpeningTagFinder has one slot per name here, so both sizes have to change together,
// and makeResponseBlock needs a branch for a new name or its blocks come out as text.
const std::array<QLatin1StringView, 4> tagNames
    = {QLatin1StringView("draft"), QLatin1StringView("reply"), QLatin1StringView("summary"), QLatin1StringView("note")};

// Finds opening tags outside code. Remembers where each name occurs next, so that a
// long answer is scanned once per name rather than once per block.
class OpeningTagFinder {
public:
    OpeningTagFinder(const QString &text, const QList<FencedCode::Range> &code) : m_text(text), m_code(code)
    {
        // -2 means "not searched yet": it lies below any cursor, so the first call to next()
        // searches. -1 means "none left" and is final.
        m_next.fill(-2);
    }

    // `from` must not decrease between calls on one finder: a cached position or a final -1 would
    // hide tags that lie before it.
    std::optional<OpeningTag> next(qsizetype from)
    {
        std::optional<OpeningTag> best;
        for (size_t i = 0; i < tagNames.size(); ++i) {
            const QString needle = QLatin1Char('<') + tagNames[i];
            qsizetype &at = m_next[i];
            if (at == -1)
                continue;  // no more of this name
            if (at < from) {
                at = m_text.indexOf(needle, from);
                while (at >= 0 && FencedCode::inAny(m_code, at))
                    at = m_text.indexOf(needle, at + 1);
            }
            if (at >= 0 && (!best || at < best->start))
                best = OpeningTag{QString(tagNames[i]), at, at + needle.size()};
        }
        return best;
    }

private:
    // Held by reference, so the text and the ranges must outlive the finder.
    const QString &m_text;
    const QList<FencedCode::Range> &m_code;
    std::array<qsizetype, 4> m_next;
};

// The first exact, case-sensitive match outside code, or -1. Nesting is not counted, so an inner
// block of the same name ends the outer one.
qsizetype closingTag(const QString &text, const QString &closing, qsizetype from, const QList<FencedCode::Range> &code)
{
    qsizetype at = text.indexOf(closing, from);
    while (at >= 0 && FencedCode::inAny(code, at))
        at = text.indexOf(closing, at + 1);
    return at;
}

}  // namespace

ResponseBlock ResponseBlock::text(const QString &text)
{
    return {Kind::Text, text, std::nullopt, NoteKind::Info};
}

ResponseBlock ResponseBlock::draft(const std::optional<QString> &title, const QString &content)
{
    return {Kind::Draft, content, title, NoteKind::Info};
}

ResponseBlock ResponseBlock::reply(const std::optional<QString> &title, const QString &content)
{
    return {Kind::Reply, content, title, NoteKind::Info};
}

ResponseBlock ResponseBlock::summary(const QString &content)
{
    return {Kind::Summary, content, std::nullopt, NoteKind::Info};
}

ResponseBlock ResponseBlock::note(NoteKind kind, const QString &content)
{
    return {Kind::Note, content, std::nullopt, kind};
}

bool operator==(const ResponseBlock &a, const ResponseBlock &b)
{
    if (a.kind != b.kind || a.content != b.content)
        return false;
    switch (a.kind) {
    case ResponseBlock::Kind::Draft:
    case ResponseBlock::Kind::Reply:
        return a.title == b.title;
    case ResponseBlock::Kind::Note:
        return a.noteKind == b.noteKind;
    default:
        return true;
    }
}

QString noteKindRawValue(ResponseBlock::NoteKind kind)
{
    switch (kind) {
    case ResponseBlock::NoteKind::Warning:
        return QStringLiteral("warning");
    case ResponseBlock::NoteKind::Tip:
        return QStringLiteral("tip");
    case ResponseBlock::NoteKind::Info:
        break;
    }
    return QStringLiteral("info");
}

std::optional<ResponseBlock::NoteKind> noteKindFromRawValue(const QString &raw)
{
    if (raw == QLatin1String("info"))
        return ResponseBlock::NoteKind::Info;
    if (raw == QLatin1String("warning"))
        return ResponseBlock::NoteKind::Warning;
    if (raw == QLatin1String("tip"))
        return ResponseBlock::NoteKind::Tip;
    return std::nullopt;
}

// Works out the code ranges anew on each call; parseBlocks keeps one finder for the whole answer
// instead.
std::optional<OpeningTag> findNextOpeningTag(const QString &text, qsizetype from)
{
    const QList<FencedCode::Range> code = CodeRanges::of(text);
    return OpeningTagFinder(text, code).next(from);
}

std::optional<QString> tagAttribute(const QString &name, const QString &openingTag)
{
    const QRegularExpression pattern(QRegularExpression::escape(name) + QStringLiteral("=\"[^\"]*\""));
    const QRegularExpressionMatch match = pattern.match(openingTag);
    if (!match.hasMatch())
        return std::nullopt;
    const QString matched = match.captured(0);
    // Cuts off name=" in front and the quote behind. For title="Hi" the match has 10 characters
    // and the name 5, so this takes 10 - 5 - 3 = 2 characters from position 7: Hi.
    const QString value = matched.mid(name.size() + 2, matched.size() - name.size() - 3).trimmed();
    if (value.isEmpty())
        return std::nullopt;
    return value;
}

ResponseBlock makeResponseBlock(const QString &tag, const QString &openingTag, const QString &content)
{
    if (tag == QLatin1String("draft"))
        return ResponseBlock::draft(tagAttribute(QStringLiteral("title"), openingTag), content);
    if (tag == QLatin1String("reply"))
        return ResponseBlock::reply(tagAttribute(QStringLiteral("title"), openingTag), content);
    if (tag == QLatin1String("summary"))
        return ResponseBlock::summary(content);
    if (tag == QLatin1String("note")) {
        // Lower-cased because noteKindFromRawValue is case-sensitive, so "Warning" counts too. A
        // missing, blank or unknown kind becomes Info.
        const QString raw = tagAttribute(QStringLiteral("kind"), openingTag).value_or(QStringLiteral("info")).toLower();
        return ResponseBlock::note(noteKindFromRawValue(raw).value_or(ResponseBlock::NoteKind::Info), content);
    }
    return ResponseBlock::text(content);
}

// For "Hi <note>x</note>" the tag starts at 3 and its ">" is at 8, so "Hi " becomes a text block.
// The content runs from 9 up to the closing tag at 10, and the cursor moves to 10 + 7 = 17, the
// end of the answer.
QList<ResponseBlock> parseBlocks(const QString &answer)
{
    QList<ResponseBlock> blocks;
    if (answer.isEmpty())
        return blocks;
    const QList<FencedCode::Range> code = CodeRanges::of(answer);
    OpeningTagFinder finder(answer, code);
    qsizetype cursor = 0;
    while (cursor < answer.size()) {
        const std::optional<OpeningTag> tag = finder.next(cursor);
        // Without its ">" a tag is only the start of a word such as "<notes"; it stays text.
        const qsizetype tagEnd = tag ? answer.indexOf(u'>', tag->nameEnd) : -1;
        // If no ">" follows this tag, none follows a later one either, so the whole rest can be
        // taken as text without looking further.
        if (!tag || tagEnd < 0) {
            blocks.append(ResponseBlock::text(answer.mid(cursor)));
            return blocks;
        }
        // A tag right at the cursor gets no empty text block in front of it.
        if (tag->start > cursor)
            blocks.append(ResponseBlock::text(answer.mid(cursor, tag->start - cursor)));
        const QString openingTag = answer.mid(tag->start, tagEnd + 1 - tag->start);
        const qsizetype contentStart = tagEnd + 1;
        const QString closing = QStringLiteral("</") + tag->name + QLatin1Char('>');
        const qsizetype closeAt = closingTag(answer, closing, contentStart, code);
        // An unclosed block takes the rest of the answer as its content, including further tags in
        // it.
        if (closeAt < 0) {
            blocks.append(makeResponseBlock(tag->name, openingTag, answer.mid(contentStart)));
            return blocks;
        }
        blocks.append(makeResponseBlock(tag->name, openingTag, answer.mid(contentStart, closeAt - contentStart)));
        cursor = closeAt + closing.size();
    }
    return blocks;
}
