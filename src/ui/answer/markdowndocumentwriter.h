#pragma once

#include "styledtext.h"

class QTextDocument;

// Fills a text document with styled text, on the GUI thread. Sizes are in logical pixels.
class MarkdownDocumentWriter {
public:
    static void write(QTextDocument *document, const StyledText &text);
};
