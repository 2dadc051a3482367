/*
 * Flattens an answer into a list of pieces in reading order. Typed blocks become one card each;
 * text blocks go through a second parse into segments, of which the plain ones are cut once more
 * into chunks. The two helpers only map kinds and fields, so the order and number of pieces are
 * decided in AnswerPiece::of.
 */
#include "answerpiece.h"

#include "markdownchunks.h"
#include "markdownsegment.h"

namespace {

AnswerPiece fromSegment(const MarkdownSegment &segment)
{
    AnswerPiece piece;
    switch (segment.kind) {
    case MarkdownSegment::Kind::Plain:
        piece.kind = AnswerPiece::Kind::Markdown;
        piece.content = segment.text;
        break;
    case MarkdownSegment::Kind::Blockquote:
        piece.kind = AnswerPiece::Kind::Quote;
        piece.content = segment.text;
        break;
    case MarkdownSegment::Kind::Table:
        piece.kind = AnswerPiece::Kind::Table;
        piece.headers = segment.headers;
        piece.rows = segment.rows;
        break;
    }
    return piece;
}

AnswerPiece::Kind cardKind(ResponseBlock::Kind kind)
{
    switch (kind) {
    case ResponseBlock::Kind::Draft:
        return AnswerPiece::Kind::Draft;
    case ResponseBlock::Kind::Reply:
        return AnswerPiece::Kind::Reply;
    case ResponseBlock::Kind::Summary:
        return AnswerPiece::Kind::Summary;
    case ResponseBlock::Kind::Note:
        return AnswerPiece::Kind::Note;
    case ResponseBlock::Kind::Text:
        // AnswerPiece::of deals with text blocks before it asks for a card, so this case only
        // completes the switch and falls to Markdown below.
        break;
    }
    return AnswerPiece::Kind::Markdown;
}

}  // namespace

QList<AnswerPiece> AnswerPiece::of(const QString &answer)
{
    QList<AnswerPiece> pieces;
    for (const ResponseBlock &block : parseBlocks(answer)) {
        if (block.kind == ResponseBlock::Kind::Text) {
            for (const MarkdownSegment &segment : MarkdownSegment::parse(block.content)) {
                AnswerPiece piece = fromSegment(segment);
                // Quotes and tables stay whole; only plain text is cut into chunks.
                if (piece.kind != Kind::Markdown) {
                    pieces.append(piece);
                    continue;
                }
                for (const QString &chunk : MarkdownChunks::split(piece.content)) {
                    // One piece serves all chunks, as the list takes a copy each time.
                    piece.content = chunk;
                    pieces.append(piece);
                }
            }
            continue;
        }
        AnswerPiece piece;
        piece.kind = cardKind(block.kind);
        piece.content = block.content;
        piece.title = block.title;
        piece.noteKind = block.noteKind;
        pieces.append(piece);
    }
    return pieces;
}
