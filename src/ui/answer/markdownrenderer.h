#pragma once

#include "markdowntheme.h"
#include "renderoptions.h"
#include "styledtext.h"

#include <QString>
#include <memory>

// Renders answer Markdown into styled text. Results are cached process-wide (at most
// `renderCacheLimit` entries) under the Markdown, the theme and every option they depend on.
// Safe to call from any thread; the value returned is shared with the cache and never changes.
std::shared_ptr<const StyledText> renderMarkdown(const QString &markdown, const RenderOptions &options = {},
                                                 const MarkdownTheme &theme = MarkdownTheme::answer());

// The same without the cache.
StyledText renderMarkdownUncached(const QString &markdown, const RenderOptions &options, const MarkdownTheme &theme);

inline constexpr int renderCacheLimit = 500;
int renderCacheCount();

// Removes one quote marker (">" and one space after it) from each quoted line outside fenced
// code, so that quotes render as ordinary paragraphs in the flat answer style.
QString stripQuoteMarkers(const QString &markdown);
QString stripQuoteMarker(const QString &line, bool *isQuote);

// One line of inline Markdown with the block syntax at its start escaped, so that a table cell
// such as "1. first" or "# tag" reads as text.
QString blockSyntaxAsText(const QString &line);
