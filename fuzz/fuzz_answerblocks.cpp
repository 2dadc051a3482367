// Block parser, segment parser and rich copy on arbitrary answers.
#include "htmltortf.h"
#include "markdownsegment.h"
#include "markdowntohtml.h"
#include "markdowntoplaintext.h"
#include "responseblock.h"

#include <QRegularExpression>
#include <QString>
#include <cstdio>
#include <cstdlib>

namespace {

// Aborting is what makes the fuzzer report the input and keep it.
[[noreturn]] void fail(const char *what, const QString &detail = QString())
{
    std::fprintf(stderr, "property broken: %s %s\n", what, detail.toUtf8().constData());
    std::abort();
}

void checkBlocks(const QString &answer)
{
    const QList<ResponseBlock> blocks = parseBlocks(answer);
    // The search for each piece starts where the previous one ended, so pieces that overlap or
    // come in the wrong order are not found. Taking the earliest match leaves the most room for
    // the rest. An empty piece matches at once and moves nothing.
    qsizetype at = 0;
    for (const ResponseBlock &block : blocks) {
        // Every piece is cut out of the answer, in order.
        const qsizetype found = answer.indexOf(block.content, at);
        if (found < 0)
            fail("block content is not a later piece of the answer", block.content);
        at = found + block.content.size();
        if (block.kind != ResponseBlock::Kind::Text)
            continue;
        for (const MarkdownSegment &segment : MarkdownSegment::parse(block.content)) {
            if (segment.kind == MarkdownSegment::Kind::Table) {
                if (segment.headers.isEmpty())
                    fail("table without headers");
                for (const QStringList &row : segment.rows) {
                    if (row.size() != segment.headers.size())
                        fail("row width differs from the header");
                }
            } else if (segment.text.trimmed().isEmpty()) {
                fail("blank segment");
            }
        }
    }
    // Only an empty answer may have no blocks.
    if (!answer.isEmpty() && blocks.isEmpty())
        fail("text without blocks");
}

void checkRichCopy(const QString &answer)
{
    static const QRegularExpression tag(QStringLiteral("<[^>]*>"));
    // Anchored at both ends, so a tag with any further attribute fails. A link may carry an href
    // and nothing else, which the scheme test below relies on.
    static const QRegularExpression known(QStringLiteral(
        "^</?(h[1-6]|p|ul|li|blockquote|pre|code|strong|em|s)>$|^<br>$|^</a>$|^<a href=\"[^\"'<>]*\">$"));
    const QString html = markdownToHTML(answer);
    for (auto it = tag.globalMatch(html); it.hasNext();) {
        const QString t = it.next().captured(0);
        if (!known.match(t).hasMatch())
            fail("unexpected tag in the HTML", t);
        if (t.startsWith(QLatin1String("<a "))
            && !(t.contains(QLatin1String("href=\"http://")) || t.contains(QLatin1String("href=\"https://"))
                 || t.contains(QLatin1String("href=\"mailto:"))))
            fail("link with another scheme", t);
    }
    // Once the tags are gone, an angle bracket can only come from text that was not escaped.
    QString rest = html;
    rest.remove(tag);
    if (rest.contains(QLatin1Char('<')) || rest.contains(QLatin1Char('>')))
        fail("unescaped angle bracket", rest);

    const QByteArray rtf = htmlToRtf(html);
    // A backslash hides the byte after it, so an escaped brace does not count: {a\}} goes to depth
    // 1, skips the escaped brace and returns to 0. A closing brace that keeps the depth at 0 or
    // more falls through to the byte test, which it passes, being 0x7d.
    int depth = 0;
    for (qsizetype i = 0; i < rtf.size(); ++i) {
        if (rtf[i] == '\\')
            ++i;
        else if (rtf[i] == '{')
            ++depth;
        else if (rtf[i] == '}' && --depth < 0)
            fail("unbalanced RTF group");
        else if (uchar(rtf[i]) > 0x7e)
            fail("raw byte in the RTF");
    }
    if (depth != 0)
        fail("RTF group left open");
    (void)markdownToPlainText(answer);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    // Bytes that are not valid UTF-8 become replacement characters, so every input yields an
    // answer to check.
    const QString answer = QString::fromUtf8(reinterpret_cast<const char *>(data), qsizetype(size));
    checkBlocks(answer);
    checkRichCopy(answer);
    return 0;
}
