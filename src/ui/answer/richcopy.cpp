/*
 * Copies an answer to the clipboard in several formats at once. The block tags are stripped first,
 * then the cleaned Markdown is converted to HTML and to plain text, and the RTF is made from that
 * HTML. A change to the stripping or the HTML therefore shows in the RTF as well.
 */
#include "richcopy.h"

#include "coderanges.h"
#include "htmltortf.h"
#include "markdowntohtml.h"
#include "markdowntoplaintext.h"

#include <QClipboard>
#include <QGuiApplication>
#include <QMimeData>
#include <QRegularExpression>

QString stripTypedBlockTags(const QString &answer)
{
    // A name must be followed by ">" or white space, so "<notes>" is left alone. Group 3 is the
    // white space after the tag, which the loop reads by number.
    static const QRegularExpression tag(QStringLiteral("</?(reply|draft|summary|note)(\\s+[^>]*)?>(\\s*)"),
                                        QRegularExpression::CaseInsensitiveOption);
    const QList<FencedCode::Range> code = CodeRanges::of(answer);
    QString out;
    qsizetype last = 0;
    for (auto it = tag.globalMatch(answer); it.hasNext();) {
        const QRegularExpressionMatch m = it.next();
        // `last` stays where it is, so a tag inside code is copied along with the next stretch of
        // text.
        if (FencedCode::inAny(code, m.capturedStart()))
            continue;
        out += QStringView(answer).mid(last, m.capturedStart() - last);
        last = m.capturedEnd();
        // The white space after a closing tag stays where the block ended in a word, so that the
        // word and the text after the block do not run together.
        const bool closing = answer.at(m.capturedStart() + 1) == u'/';
        // "<note>Done</note> Next" gives "Done Next", while a block whose content already ends in
        // a line break gets no second one.
        if (closing && !out.isEmpty() && !out.back().isSpace())
            out += m.capturedView(3);
    }
    out += QStringView(answer).mid(last);
    return out;
}

// The result has no parent and belongs to the caller; copyAsRichText passes it to the clipboard,
// which takes ownership.
QMimeData *richTextMimeData(const QString &answer)
{
    const QString cleaned = stripTypedBlockTags(answer).trimmed();
    const QString html = markdownToHTML(cleaned);
    const QByteArray rtf = htmlToRtf(html);
    auto *data = new QMimeData;
    data->setData(QStringLiteral("text/html"), html.toUtf8());
    data->setData(QStringLiteral("text/rtf"), rtf);
    data->setData(QStringLiteral("application/rtf"), rtf);
    data->setText(markdownToPlainText(cleaned));
    return data;
}

void copyAsRichText(const QString &answer, QClipboard *clipboard)
{
    if (!clipboard)
        clipboard = QGuiApplication::clipboard();
    clipboard->clear();
    clipboard->setMimeData(richTextMimeData(answer));
}
