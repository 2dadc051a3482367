#pragma once

#include <QString>

// The inline Markdown of one line for rich copy: code spans, links, strong, emphasis and
// strike-through. Code spans are taken first and kept verbatim, so nothing inside them is
// read as Markdown.
class InlineMarkdown {
public:
    // Escaped HTML with <code>, <a href>, <strong>, <em> and <s>. A link becomes <a> only for
    // http, https and mailto, with its address encoded; any other link keeps only its text.
    static QString toHtml(const QString &line);
    // Markdown text (outside fenced code) without its markers: code without back quotes,
    // links as their text, no emphasis markers, no heading or quote markers at line starts.
    // Blank lines, list markers and everything else stay.
    static QString toPlainText(const QString &text);

    static QString escapeHtml(const QString &text);
};
