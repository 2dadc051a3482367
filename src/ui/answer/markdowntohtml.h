#pragma once

#include <QString>

// The HTML fragment of rich copy: headings, paragraphs with line breaks, bulleted lists,
// quotes and code blocks, with inline Markdown. Only this fixed set of tags is written and all
// text is escaped; fenced code becomes <pre><code> with its lines unchanged.
QString markdownToHTML(const QString &markdown);
