/*
 * Chooses the parser input and layout for a theme and keeps finished results in a process-wide
 * cache. Flat layouts first adapt the Markdown, by removing quote markers or escaping block
 * syntax, while the block layout gets it unchanged. The mutex guards cache access only, so
 * rendering runs outside it.
 */
#include "markdownrenderer.h"

#include "blockmarkdownlayout.h"
#include "fencedcode.h"
#include "flatanswerlayout.h"
#include "markdownruns.h"

#include <QCache>
#include <QMutex>
#include <QMutexLocker>
#include <QRegularExpression>

namespace {

// Lookups need the mutex too, as QCache reorders its entries on each hit. Each entry costs 1, so
// the limit is a number of texts, not of bytes.
struct RenderCache {
    QMutex mutex;
    QCache<QString, std::shared_ptr<const StyledText>> entries{renderCacheLimit};
};

RenderCache &renderCache()
{
    static RenderCache cache;
    return cache;
}

// Anything that affects the result must be in the key. The theme counts by name alone, so two
// different themes must not share one.
QString cacheKey(const QString &markdown, const RenderOptions &options, const MarkdownTheme &theme)
{
    // The separators cannot occur in a theme name or a URL.
    return theme.name + QChar(0x1f) + options.erpBaseUrl + QChar(0x1f) + markdown;
}

}  // namespace

// Removes one level and keeps the indentation: "  > > hi" becomes "  > hi". The flag may be null
// and is only ever set to true, so the caller must initialise it.
QString stripQuoteMarker(const QString &line, bool *isQuote)
{
    qsizetype i = 0;
    while (i < line.size() && (line[i] == u' ' || line[i] == u'\t'))
        ++i;
    if (i >= line.size() || line[i] != u'>')
        return line;
    if (isQuote)
        *isQuote = true;
    qsizetype rest = i + 1;
    if (rest < line.size() && line[rest] == u' ')
        ++rest;
    return line.left(i) + line.mid(rest);
}

QString stripQuoteMarkers(const QString &markdown)
{
    QStringList lines = markdown.split(QLatin1Char('\n'));
    bool any = false;
    FencedCode fence;
    for (QString &line : lines) {
        // Each line must be fed in order, as the fence state depends on the lines before.
        if (fence.feed(line))
            continue;  // code keeps its ">" characters
        bool quote = false;
        const QString stripped = stripQuoteMarker(line, &quote);
        if (quote) {
            line = stripped;
            any = true;
        }
    }
    return any ? lines.join(QLatin1Char('\n')) : markdown;
}

QString blockSyntaxAsText(const QString &line)
{
    // Headings, quotes, list items, rules and fences, as they may open a line.
    static const QRegularExpression block(
        QStringLiteral("^[ \\t]*(?:#{1,6}(?:[ \\t]|$)|>|[-+*](?:[ \\t]|$)"
                       "|(?:[-*_][ \\t]*){3,}$|~{3,}|`{3,}[^`]*$|\\d{1,9}[.)](?:[ \\t]|$))"));
    // "1. first" becomes "1\. first" and "# tag" becomes "\# tag", while "#tag" does not match and
    // stays.
    const QRegularExpressionMatch match = block.match(line);
    if (!match.hasMatch())
        return line;
    // A match guarantees a mark after the blanks and digits, so neither loop runs past the end.
    qsizetype i = 0;
    while (line[i] == u' ' || line[i] == u'\t')
        ++i;
    // A list number keeps its digits; its "." or ")" is escaped. Everything else escapes its first mark.
    while (line[i].isDigit())
        ++i;
    return line.left(i) + QLatin1Char('\\') + line.mid(i);
}

StyledText renderMarkdownUncached(const QString &markdown, const RenderOptions &options, const MarkdownTheme &theme)
{
    // Tested first, so an inline-only theme ignores its layout setting.
    if (theme.inlineOnly)
        return FlatAnswerLayout::build(MarkdownRuns::parse(blockSyntaxAsText(markdown)), theme, options);
    if (theme.layout == MarkdownTheme::Layout::Flat)
        return FlatAnswerLayout::build(MarkdownRuns::parse(stripQuoteMarkers(markdown)), theme, options);
    return BlockMarkdownLayout::build(MarkdownRuns::parse(markdown), theme);
}

std::shared_ptr<const StyledText> renderMarkdown(const QString &markdown, const RenderOptions &options,
                                                 const MarkdownTheme &theme)
{
    const QString key = cacheKey(markdown, options, theme);
    RenderCache &cache = renderCache();
    {
        // The pointer is copied under the lock, so the text outlives its eviction from the cache.
        QMutexLocker lock(&cache.mutex);
        if (const auto *hit = cache.entries.object(key))
            return *hit;
    }
    auto result = std::make_shared<const StyledText>(renderMarkdownUncached(markdown, options, theme));
    QMutexLocker lock(&cache.mutex);
    // Two threads may render the same text at once; both results are equal, the later one stays.
    cache.entries.insert(key, new std::shared_ptr<const StyledText>(result));
    return result;
}

int renderCacheCount()
{
    RenderCache &cache = renderCache();
    QMutexLocker lock(&cache.mutex);
    return int(cache.entries.count());
}
