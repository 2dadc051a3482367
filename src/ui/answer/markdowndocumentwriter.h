#pragma once

#include "styledtext.h"

#include <QTextFormat>

class QTextDocument;

// Fills a text document with styled text, on the GUI thread. Sizes are in logical pixels.
class MarkdownDocumentWriter {
public:
    // Code blocks keep their lines, which a wrapping document cannot do: each is written as its
    // ground holding as many empty lines as the code has, the frame marked with the block's place
    // among the code blocks (`codeBlockProperty`) and with the colour of its ground
    // (`codeGroundProperty`), for a view of its own to draw the ground and show the code over it.
    static void write(QTextDocument *document, const StyledText &text);
    // The text with its frames left out, for a document that never wraps (a code block's view):
    // tabs stand every four characters of the text's first font.
    static void writeUnwrapped(QTextDocument *document, const StyledText &text);

    static constexpr int codeBlockProperty = QTextFormat::UserProperty + 1;
    static constexpr int codeGroundProperty = QTextFormat::UserProperty + 2;
    static constexpr int tabWidth = 4;
};
