/*
 * Keeps a text document in step with rendered Markdown and answers questions about selections,
 * links and code blocks in it. The document, Markdown, theme and base URL setters lead to
 * refresh(), which renders, compares the result with m_shown and rewrites the document only on a
 * difference. Code lines are kept in m_codeBlocks, while the document holds marked frames for
 * them, matched by index in m_codeFrames. Rewrites and layout size changes queue one measuring
 * pass, whose rectangles codeBlockRect() later returns.
 */
#include "markdowndocument.h"

#include "linkpolicy.h"
#include "markdowndocumentwriter.h"
#include "markdownrenderer.h"
#include "messageselection.h"

#include <QAbstractTextDocumentLayout>
#include <QDesktopServices>
#include <QTextBlock>
#include <QTextCursor>
#include <QTextDocument>
#include <QTextDocumentFragment>
#include <QTextLayout>
#include <QTextTable>

namespace {

// One list for the whole process, created on first use: setKnowledgeRoots() replaces it and
// openLink() reads it, whichever instance is asked.
QStringList &knowledgeRoots()
{
    static QStringList roots;
    return roots;
}

}  // namespace

MarkdownDocument::MarkdownDocument(QObject *parent) : QObject(parent) {}

void MarkdownDocument::setDocument(QQuickTextDocument *document)
{
    if (m_document == document)
        return;
    m_document = document;
    // Forgetting the shown text makes refresh() write into the new document even when the Markdown
    // has not changed.
    m_shown.reset();
    Q_EMIT documentChanged();
    refresh();
    // refresh() returns early without a document, so this call is what stops following the old
    // document's layout.
    followLayout();
}

void MarkdownDocument::setMarkdown(const QString &markdown)
{
    if (m_markdown == markdown)
        return;
    m_markdown = markdown;
    Q_EMIT markdownChanged();
    refresh();
}

void MarkdownDocument::setTheme(const QString &theme)
{
    if (m_theme == theme)
        return;
    m_theme = theme;
    Q_EMIT themeChanged();
    refresh();
}

void MarkdownDocument::setErpBaseUrl(const QString &url)
{
    if (m_erpBaseUrl == url)
        return;
    m_erpBaseUrl = url;
    Q_EMIT erpBaseUrlChanged();
    refresh();
}

// No refresh here: the id is only read when selectionFor() builds a selection.
void MarkdownDocument::setMessageId(const QString &id)
{
    if (m_messageId == id)
        return;
    m_messageId = id;
    Q_EMIT messageIdChanged();
}

// Takes effect at the next refresh; the text already shown does not depend on it.
void MarkdownDocument::setCached(bool cached)
{
    if (m_cached == cached)
        return;
    m_cached = cached;
    Q_EMIT cachedChanged();
}

QString MarkdownDocument::plainText() const
{
    return m_shown ? m_shown->plainText() : QString();
}

void MarkdownDocument::refresh()
{
    // Values set before a document arrives are just stored; setDocument() renders them later.
    if (!m_document || !m_document->textDocument())
        return;
    const RenderOptions options{m_erpBaseUrl};
    const MarkdownTheme &theme = MarkdownTheme::named(m_theme);
    const auto rendered = m_cached
        ? renderMarkdown(m_markdown, options, theme)
        : std::make_shared<const StyledText>(renderMarkdownUncached(m_markdown, options, theme));
    // A cache hit often yields the same pointer, which spares the full comparison of the two
    // texts.
    if (m_shown && (m_shown == rendered || *m_shown == *rendered))
        return;
    m_shown = rendered;
    m_codeBlocks.clear();
    // Neighbouring blocks whose innermost container is the same code block are gathered into one
    // entry. Code ids 4, 4, then a paragraph, then 7 give two entries of two blocks and one; the
    // paragraph resets the id, so code after it starts a new entry.
    int codeId = -1;
    for (const StyledBlock &block : rendered->blocks) {
        if (block.containers.isEmpty() || block.containers.last().kind != StyledContainer::Kind::Code) {
            codeId = -1;
            continue;
        }
        if (block.containers.last().id != codeId) {
            codeId = block.containers.last().id;
            m_codeBlocks.append(StyledText{});
        }
        StyledBlock line = block;
        // The code view shows these lines without frames, so the containers are dropped from the
        // copy.
        line.containers.clear();
        m_codeBlocks.last().blocks.append(line);
    }
    // The writer numbers code frames from 0 in the order it enters them, and findCodeFrames() uses
    // those numbers as indexes into lists sized by m_codeBlocks. Both must therefore be filled
    // from the same rendered text, in this order.
    MarkdownDocumentWriter::write(m_document->textDocument(), *rendered);
    findCodeFrames();
    followLayout();
    scheduleCodeBlockRects();
    Q_EMIT contentReplaced();
}

void MarkdownDocument::followLayout()
{
    QAbstractTextDocumentLayout *layout = m_document ? m_document->textDocument()->documentLayout() : nullptr;
    // Returning for the same layout avoids a second connection, which would call the slot twice
    // per signal.
    if (layout == m_followedLayout)
        return;
    if (m_followedLayout)
        disconnect(m_followedLayout, nullptr, this, nullptr);
    m_followedLayout = layout;
    if (layout) {
        connect(layout, &QAbstractTextDocumentLayout::documentSizeChanged, this,
                &MarkdownDocument::scheduleCodeBlockRects);
    }
}

// Null for an index out of range and also for a frame that its document has since deleted, as the
// list holds QPointers.
QTextFrame *MarkdownDocument::codeFrame(int index) const
{
    return index >= 0 && index < m_codeFrames.size() ? m_codeFrames.at(index).data() : nullptr;
}

// Walks the whole frame tree from the root, because a code block may lie inside a quote or a table
// cell. Entries start as null and stay so if no frame bears their number.
void MarkdownDocument::findCodeFrames()
{
    m_codeFrames.clear();
    m_codeFrames.resize(m_codeBlocks.size());
    QList<QTextFrame *> pending{m_document->textDocument()->rootFrame()};
    while (!pending.isEmpty()) {
        QTextFrame *frame = pending.takeFirst();
        const QVariant mark = frame->frameFormat().property(MarkdownDocumentWriter::codeBlockProperty);
        if (mark.isValid() && mark.toInt() >= 0 && mark.toInt() < m_codeFrames.size())
            m_codeFrames[mark.toInt()] = frame;
        pending.append(frame->childFrames());
    }
}

void MarkdownDocument::scheduleCodeBlockRects()
{
    // A document is laid out in steps, each announcing a new size: the code views follow once
    // the steps of this turn are done, and reading a rectangle never forces a layout.
    if (m_codeFrames.isEmpty() || m_rectsPending)
        return;
    // Several size changes before the event loop runs again share one queued update.
    m_rectsPending = true;
    QMetaObject::invokeMethod(this, &MarkdownDocument::updateCodeBlockRects, Qt::QueuedConnection);
}

void MarkdownDocument::updateCodeBlockRects()
{
    // Cleared before measuring, so that a size change announced meanwhile can queue another
    // update.
    m_rectsPending = false;
    QList<QRectF> rects;
    rects.reserve(m_codeFrames.size());
    for (int i = 0; i < m_codeFrames.size(); ++i)
        rects.append(measureCodeBlock(i));
    // With equal rectangles the revision stays put and no view is told to move.
    if (rects == m_codeRects)
        return;
    m_codeRects = rects;
    ++m_layoutRevision;
    Q_EMIT layoutChanged();
}

QRectF MarkdownDocument::codeBlockRect(int index) const
{
    return index >= 0 && index < m_codeRects.size() ? m_codeRects.at(index) : QRectF();
}

QRectF MarkdownDocument::measureCodeBlock(int index) const
{
    // The cell's blocks and its padding: the frame's own rectangle holds its margins and, for a
    // table, is placed at its first cell's text.
    const auto *table = qobject_cast<QTextTable *>(codeFrame(index));
    if (!table || !m_document)
        return {};
    QAbstractTextDocumentLayout *layout = m_document->textDocument()->documentLayout();
    const QTextTableCell cell = table->cellAt(0, 0);
    QRectF text;
    for (QTextBlock block = cell.firstCursorPosition().block();
         block.isValid() && block.position() <= cell.lastCursorPosition().position(); block = block.next())
        text = text.united(layout->blockBoundingRect(block));
    // Grows the text's rectangle on each side: text at (10, 20) sized 100 by 40 with padding 8
    // gives (2, 12) sized 116 by 56.
    const qreal padding = codeBlockPadding(index);
    return text.adjusted(-padding, -padding, padding, padding);
}

qreal MarkdownDocument::codeBlockPadding(int index) const
{
    const auto *table = qobject_cast<QTextTable *>(codeFrame(index));
    if (!table)
        return 0;
    const QTextTableFormat format = table->format();
    return format.border() + format.cellSpacing() + format.cellPadding();
}

// The writer stores this colour as a property instead of painting it; without a frame the result
// is an invalid colour.
QColor MarkdownDocument::codeBlockGround(int index) const
{
    const QTextFrame *frame = codeFrame(index);
    return frame ? frame->frameFormat().property(MarkdownDocumentWriter::codeGroundProperty).value<QColor>() : QColor();
}

void MarkdownDocument::showCodeBlock(int index, QQuickTextDocument *target) const
{
    if (!target || !target->textDocument() || index < 0 || index >= m_codeBlocks.size())
        return;
    MarkdownDocumentWriter::writeUnwrapped(target->textDocument(), m_codeBlocks.at(index));
}

QVariant MarkdownDocument::selectionFor(int start, int end) const
{
    QTextDocument *doc = m_document ? m_document->textDocument() : nullptr;
    if (!doc)
        return QVariant::fromValue(nullptr);
    if (start > end)
        std::swap(start, end);
    // The character count includes the final paragraph separator, so the last valid cursor
    // position is one less. For a document holding "hello", last is 5: a call with (9, 2) is
    // swapped to (2, 9), clamped to (2, 5) and selects "llo".
    const int last = doc->characterCount() - 1;
    start = std::clamp(start, 0, qMax(last, 0));
    end = std::clamp(end, 0, qMax(last, 0));
    if (start == end)
        return QVariant::fromValue(nullptr);
    QTextCursor cursor(doc);
    cursor.setPosition(start);
    cursor.setPosition(end, QTextCursor::KeepAnchor);
    const QString text = cursor.selection().toPlainText().trimmed();
    if (text.isEmpty())
        return QVariant::fromValue(nullptr);
    MessageSelection selection;
    selection.messageId = QUuid::fromString(m_messageId);
    selection.text = text;
    // The rectangle covers the whole range, including white space trimmed from the text.
    selection.rect = selectionRect(start, end);
    return QVariant::fromValue(selection);
}

// Unites the selected part of each text line, in document coordinates. The caller must have
// checked the document and ordered and clamped the range.
QRectF MarkdownDocument::selectionRect(int start, int end) const
{
    QTextDocument *doc = m_document->textDocument();
    QAbstractTextDocumentLayout *layout = doc->documentLayout();
    if (!layout)
        return {};
    QRectF bounds;
    for (QTextBlock block = doc->findBlock(start); block.isValid() && block.position() < end; block = block.next()) {
        const QTextLayout *text = block.layout();
        if (!text)
            continue;
        const QPointF origin = layout->blockBoundingRect(block).topLeft();
        for (int i = 0; i < text->lineCount(); ++i) {
            const QTextLine line = text->lineAt(i);
            // Line offsets count from the block's start, the selection from the document's. A
            // block at 100 with a line at 20 of length 30 covers 120 to 150; a selection of 130 to
            // 200 is cut to 130 to 150.
            const int lineStart = block.position() + line.textStart();
            const int lineEnd = lineStart + line.textLength();
            const int from = qMax(start, lineStart);
            const int to = qMin(end, lineEnd);
            if (to <= from)
                continue;
            const qreal x1 = line.cursorToX(from - block.position());
            const qreal x2 = line.cursorToX(to - block.position());
            // In right-to-left text the end lies left of the start, hence the minimum and the
            // absolute width.
            const QRectF rect(origin + QPointF(qMin(x1, x2), line.y()), QSizeF(qAbs(x2 - x1), line.height()));
            bounds = bounds.isNull() ? rect : bounds.united(rect);
        }
    }
    return bounds;
}

// False means either that the policy refused the link, in which case the system is never asked, or
// that the system could not open it.
bool MarkdownDocument::openLink(const QString &link) const
{
    const QUrl url(link);
    if (!LinkPolicy::mayOpen(url, knowledgeRoots()))
        return false;
    return QDesktopServices::openUrl(url);
}

void MarkdownDocument::setKnowledgeRoots(const QStringList &roots)
{
    knowledgeRoots() = roots;
}
