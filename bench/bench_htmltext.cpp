// Reducing a fetched page to plain text. A direct fetch may bring up to 5 MB, and the conversion
// runs on the GUI thread right after the reply, so it must stay linear in the page's length
// whatever the markup: BM_PlainText on a realistic page and on markup full of script and style
// openings that are never closed. BM_RegexReference runs the same steps as regular expressions
// on the hostile page, for the ratio. Compare bytes_per_second; absolute numbers depend on the
// machine.
//
// Runs standalone: ./bench_htmltext [--benchmark_filter=...]

#include "htmltext.h"

#include <QRegularExpression>
#include <QString>

#include <benchmark/benchmark.h>

namespace {

QString realisticPage(qsizetype size)
{
    const QString unit = QStringLiteral(
        "<div class=\"post\"><h2>Title &amp; more</h2><p>Some text with <a href=\"/x?a=1&amp;b=2\">a link</a>"
        " and&nbsp;entities &quot;here&quot;.</p>\n<script>var x = 1 < "
        "2;</script><style>p{}</style></div>\n");
    QString page;
    page.reserve(size + unit.size());
    while (page.size() < size)
        page += unit;
    return page;
}

QString hostilePage(qsizetype size)
{
    const QString unit = QStringLiteral("<script>a <style>b ");
    QString page;
    while (page.size() < size)
        page += unit;
    return page;
}

QString regexReference(QString text)
{
    static const QRegularExpression script(QStringLiteral(R"(<script[^>]*>[\s\S]*?</script>)"));
    static const QRegularExpression style(QStringLiteral(R"(<style[^>]*>[\s\S]*?</style>)"));
    static const QRegularExpression tag(QStringLiteral("<[^>]+>"));
    text.replace(script, QString());
    text.replace(style, QString());
    text.replace(tag, QStringLiteral(" "));
    return text.simplified();
}

void BM_PlainText(benchmark::State &state, QString (*make)(qsizetype))
{
    const QString page = make(state.range(0));
    for (auto _ : state)
        benchmark::DoNotOptimize(plainTextFromHTML(page));
    state.SetBytesProcessed(state.iterations() * page.size() * 2);
}

void BM_RegexReference(benchmark::State &state)
{
    const QString page = hostilePage(state.range(0));
    for (auto _ : state)
        benchmark::DoNotOptimize(regexReference(page));
    state.SetBytesProcessed(state.iterations() * page.size() * 2);
}

}  // namespace

BENCHMARK_CAPTURE(BM_PlainText, realistic, realisticPage)->Arg(64 << 10)->Arg(5 << 20)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_PlainText, hostile, hostilePage)->Arg(64 << 10)->Arg(5 << 20)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_RegexReference)->Arg(64 << 10)->Arg(1 << 20)->Unit(benchmark::kMillisecond);

BENCHMARK_MAIN();
