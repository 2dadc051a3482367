#pragma once

#include "responseblock.h"

#include <QList>
#include <QString>
#include <QStringList>
#include <optional>

// One child of the typed answer view, in the order of the answer: a card for a typed block, or
// one Markdown segment (text, quote or table) of the untagged text around the cards.
struct AnswerPiece {
    enum class Kind { Markdown, Quote, Table, Draft, Reply, Summary, Note };

    Kind kind = Kind::Markdown;
    QString content;  // Markdown; empty for tables
    std::optional<QString> title;  // drafts and replies
    ResponseBlock::NoteKind noteKind = ResponseBlock::NoteKind::Info;  // notes
    QStringList headers;  // tables
    QList<QStringList> rows;  // tables

    // Blocks first, then the segments of each text block, a long run of text cut into the chunks
    // of MarkdownChunks; a text block of white space alone gives no piece.
    static QList<AnswerPiece> of(const QString &answer);

    friend bool operator==(const AnswerPiece &, const AnswerPiece &) = default;
};
