/*
 * Splits a growing Markdown text into settled rows and a tail. Each update scans only the lines
 * completed since the last one, keeping track of blank lines and open fences, and settleUpTo turns
 * the text before a suitable line into a new row. After each update the joined chunks plus the
 * tail equal the text passed in, and m_scanned is never less than the settled length.
 */
#include "livemarkdownchunks.h"

namespace {

bool isBlank(QStringView line)
{
    for (QChar c : line) {
        if (c != u' ' && c != u'\t' && c != u'\r')
            return false;
    }
    return true;
}

// A line that starts a block no earlier line can belong to: not indented, not a list item, quote
// or table row (those may continue what came before the blank line).
bool startsIndependentBlock(QStringView line)
{
    // front() needs a non-empty line; update asks only about lines that are not blank.
    const QChar first = line.front();
    if (first == u' ' || first == u'\t' || first == u'>' || first == u'|')
        return false;
    // The marker counts only with a space after it, so "---" and "**bold**" do start a block.
    if ((first == u'-' || first == u'*' || first == u'+') && line.size() > 1 && line[1] == u' ')
        return false;
    // For "12. x" digits ends at 2, where the dot marks a list item; "2024 was" has a space there
    // and starts a block.
    qsizetype digits = 0;
    while (digits < line.size() && line[digits].isDigit())
        ++digits;
    if (digits > 0 && digits < line.size() && (line[digits] == u'.' || line[digits] == u')'))
        return false;
    return true;
}

}  // namespace

LiveMarkdownChunks::LiveMarkdownChunks(QObject *parent) : QAbstractListModel(parent) {}

void LiveMarkdownChunks::setMinimumChunkLength(int length)
{
    if (m_minimumChunkLength == length)
        return;
    m_minimumChunkLength = length;
    Q_EMIT minimumChunkLengthChanged();
}

void LiveMarkdownChunks::update(const QString &text)
{
    // A text shorter than m_scanned has lost lines already looked at, so the fence and blank-line
    // state no longer fit it.
    if (!text.startsWith(m_settled) || text.size() < m_scanned)
        startOver();
    // Only complete lines are looked at: a partial one may still turn into anything.
    for (qsizetype end = text.indexOf(u'\n', m_scanned); end >= 0; end = text.indexOf(u'\n', m_scanned)) {
        const QStringView line = QStringView(text).mid(m_scanned, end - m_scanned);
        const qsizetype lineStart = m_scanned;
        m_scanned = end + 1;
        // Blank lines within an open fence are code: they go to the fence and permit no split.
        if (m_fence.isOpen() || !isBlank(line)) {
            // With 3000 characters settled and a minimum of 1200, a line starting at 4100 does not
            // split, but one at 4200 does.
            if (!m_fence.isOpen() && m_afterBlank && startsIndependentBlock(line)
                && lineStart - m_settled.size() >= m_minimumChunkLength)
                settleUpTo(text, lineStart);
            // Fed after the split test, so that a line opening a fence can itself begin the next
            // chunk.
            m_fence.feed(line);
            m_afterBlank = false;
        } else {
            m_afterBlank = true;
        }
    }
    const QString tail = text.mid(m_settled.size());
    // startOver leaves m_tail alone, so this comparison still sees the old tail and signals only a
    // real change.
    if (tail != m_tail) {
        m_tail = tail;
        Q_EMIT tailChanged();
    }
}

void LiveMarkdownChunks::startOver()
{
    if (!m_chunks.isEmpty()) {
        beginResetModel();
        m_chunks.clear();
        endResetModel();
    }
    m_settled.clear();
    m_scanned = 0;
    m_afterBlank = false;
    m_fence = FencedCode();
}

void LiveMarkdownChunks::settleUpTo(const QString &text, qsizetype end)
{
    const QString chunk = text.mid(m_settled.size(), end - m_settled.size());
    const int row = int(m_chunks.size());
    beginInsertRows({}, row, row);
    m_chunks.append(chunk);
    // Must grow together with m_chunks: update cuts the tail at this length and tests new text
    // against this prefix.
    m_settled += chunk;
    endInsertRows();
}

int LiveMarkdownChunks::rowCount(const QModelIndex &parent) const
{
    return parent.isValid() ? 0 : int(m_chunks.size());
}

QVariant LiveMarkdownChunks::data(const QModelIndex &index, int role) const
{
    if (!checkIndex(index, CheckIndexOption::IndexIsValid | CheckIndexOption::ParentIsInvalid))
        return {};
    if (role == MarkdownRole || role == Qt::DisplayRole)
        return m_chunks.at(index.row());
    return {};
}

QHash<int, QByteArray> LiveMarkdownChunks::roleNames() const
{
    return {{MarkdownRole, "markdown"}};
}
