#pragma once

#include <QString>

class QClipboard;
class QMimeData;

// Removes the opening and closing tags of drafts, replies, summaries and notes (any case, with
// their attributes and the white space after them), outside fenced code and inline code spans;
// the contents stay. A block that ends in a word keeps the white space after its closing tag.
QString stripTypedBlockTags(const QString &answer);

// The three forms of an answer for the clipboard: text/html, text/rtf (also as
// application/rtf) and text/plain, built from the answer without its block tags.
QMimeData *richTextMimeData(const QString &answer);

// Puts an answer on the clipboard as HTML, RTF and plain text. GUI thread only.
void copyAsRichText(const QString &answer, QClipboard *clipboard = nullptr);
