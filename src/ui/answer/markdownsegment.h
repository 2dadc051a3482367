#pragma once

#include <QList>
#include <QString>
#include <QStringList>
#include <optional>

// A run of an answer's untagged text: ordinary lines, a block quote (markers removed) or a pipe
// table. Lines inside fenced code are always ordinary lines.
struct MarkdownSegment {
    enum class Kind { Plain, Blockquote, Table };

    Kind kind = Kind::Plain;
    QString text;  // plain and blockquote
    QStringList headers;  // table
    QList<QStringList> rows;  // table; each row has as many cells as headers

    static MarkdownSegment plain(const QString &text);
    static MarkdownSegment blockquote(const QString &text);
    static MarkdownSegment table(const QStringList &headers, const QList<QStringList> &rows);

    friend bool operator==(const MarkdownSegment &a, const MarkdownSegment &b);

    struct Table {
        QStringList headers;
        QList<QStringList> rows;
        qsizetype lastLine = 0;
    };

    static QList<MarkdownSegment> parse(const QString &text);
    static QStringList splitCells(QStringView line);
    static bool isTableLine(QStringView line);
    static std::optional<Table> parseTable(const QStringList &lines, qsizetype index);
    static void flush(QStringList &pending, QList<MarkdownSegment> &segments, bool blockquote);
};
