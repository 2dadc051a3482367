#pragma once

#include <QList>
#include <QString>
#include <QStringView>

// Recognises fenced code blocks (``` and ~~~) line by line, so that the answer parsers leave
// code alone. Lenient about indentation: fences inside list items are often indented by four.
class FencedCode {
public:
    // A fenced block in a text: from the start of its opening line to the end of its closing
    // line (or of the text when it is never closed).
    struct Range {
        qsizetype start = 0;
        qsizetype end = 0;
        bool contains(qsizetype position) const
        {
            return position >= start && position < end;
        }
    };

    // Feeds the next line (without its "\n"; a trailing "\r" is ignored). Returns true when the
    // line belongs to a fenced block, its fence lines included.
    bool feed(QStringView line);
    bool isOpen() const
    {
        return m_fenceLength > 0;
    }

    // Every fenced block of a text, in order.
    static QList<Range> ranges(QStringView text);
    static bool inAny(const QList<Range> &ranges, qsizetype position);

private:
    QChar m_fenceChar;
    qsizetype m_fenceLength = 0;
};
