// Rendering a 20 KB answer, cold and from the cache, against cmark-gfm's bare parse of the same
// text with the same extensions (the floor). Prints each as a ratio to the floor.
#include "markdownrenderer.h"

#include <benchmark/benchmark.h>
#include <cmark-gfm-core-extensions.h>
#include <cmark-gfm-extension_api.h>
#include <cmark-gfm.h>

#include <QString>
#include <cstdio>
#include <map>

namespace {

// Whole steps are appended until the text reaches 20480 characters, so it can end up to one step
// longer. It is plain ASCII, so its character count equals its UTF-8 byte count, and it depends on
// nothing but the step number. Step 0 gets both the code block and the table.
QString answerOf20KB()
{
    QString text;
    int i = 0;
    while (text.size() < 20 * 1024) {
        text += QStringLiteral("## Step %1 for HD-%2\n\n").arg(i).arg(1000 + i);
        text += QStringLiteral("We checked the **queue** and the *retry* policy of `worker-%1`, see "
                               "[the runbook](https://example.com/runbook/%1) and ISS-2024-%2.\n"
                               "It was slow because of the lock.\n\n")
                    .arg(i)
                    .arg(10000 + i);
        text += QStringLiteral("- first point about item %1\n- second point with ~~old~~ text\n"
                               "  1. nested detail\n  2. another one\n\n")
                    .arg(i);
        if (i % 3 == 0)
            text
                += QStringLiteral("```sh\nsystemctl restart worker-%1\njournalctl -u worker-%1 | tail\n```\n\n").arg(i);
        if (i % 4 == 0)
            text += QStringLiteral("| Host | State |\n|---|---|\n| a%1 | up |\n| b%1 | down |\n\n").arg(i);
        text += QStringLiteral("> A quoted remark on step %1.\n\nSources: notes/step-%1.md\n\n").arg(i);
        ++i;
    }
    return text;
}

const QString &answer()
{
    // Built on the first call and kept. main prints its size before the benchmarks start, so
    // building it stays out of the timings.
    static const QString text = answerOf20KB();
    return text;
}

const RenderOptions options{QStringLiteral("https://erp.example.com")};

void cmarkBareParse(benchmark::State &state)
{
    // Puts the extensions in cmark-gfm's registry; without it the lookups by name below would
    // return null.
    cmark_gfm_core_extensions_ensure_registered();
    // Converted before the loop, so the floor does not pay for the change from UTF-16.
    const QByteArray utf8 = answer().toUtf8();
    for (auto _ : state) {
        cmark_parser *parser = cmark_parser_new(CMARK_OPT_DEFAULT);
        for (const char *name : {"table", "strikethrough", "autolink", "tagfilter", "tasklist"})
            cmark_parser_attach_syntax_extension(parser, cmark_find_syntax_extension(name));
        cmark_parser_feed(parser, utf8.constData(), size_t(utf8.size()));
        cmark_node *document = cmark_parser_finish(parser);
        benchmark::DoNotOptimize(document);
        // The finished tree belongs to the caller, not to the parser, so both are freed, inside
        // the timed loop.
        cmark_node_free(document);
        cmark_parser_free(parser);
    }
    state.SetBytesProcessed(state.iterations() * utf8.size());
}

void renderCold(benchmark::State &state)
{
    for (auto _ : state) {
        StyledText text = renderMarkdownUncached(answer(), options, MarkdownTheme::answer());
        benchmark::DoNotOptimize(text);
    }
    state.SetBytesProcessed(state.iterations() * answer().toUtf8().size());
}

void renderCached(benchmark::State &state)
{
    // Fills the cache before timing starts, so that the first iteration is not a full render.
    renderMarkdown(answer(), options);
    for (auto _ : state) {
        auto text = renderMarkdown(answer(), options);
        benchmark::DoNotOptimize(text);
    }
}

void renderColdChatTheme(benchmark::State &state)
{
    for (auto _ : state) {
        StyledText text = renderMarkdownUncached(answer(), options, MarkdownTheme::chat());
        benchmark::DoNotOptimize(text);
    }
}

// The function name becomes the run's name, and main finds the floor by that exact string.
BENCHMARK(cmarkBareParse);
BENCHMARK(renderCold);
BENCHMARK(renderCached);
BENCHMARK(renderColdChatTheme);

// Keeps the time per iteration of every run, for the ratios.
class RatioReporter : public benchmark::ConsoleReporter {
public:
    // Prints the usual table through the base class, then records the times. A name reported twice
    // keeps the later time. No benchmark here sets a unit of its own, so dividing two times gives
    // a plain ratio.
    void ReportRuns(const std::vector<Run> &runs) override
    {
        ConsoleReporter::ReportRuns(runs);
        for (const Run &run : runs)
            times[run.benchmark_name()] = run.GetAdjustedRealTime();
    }

    std::map<std::string, double> times;
};

}  // namespace

int main(int argc, char **argv)
{
    benchmark::Initialize(&argc, argv);
    std::printf("answer: %lld bytes of Markdown\n", static_cast<long long>(answer().toUtf8().size()));
    RatioReporter reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    const auto floor = reporter.times.find("cmarkBareParse");
    // A filter on the command line can leave the floor out; then no ratios are printed. The map is
    // sorted by name, so the ratios come out alphabetically, with the floor itself at 1.00.
    if (floor != reporter.times.end() && floor->second > 0) {
        for (const auto &[name, time] : reporter.times)
            std::printf("%-22s %8.2f x the bare parse\n", name.c_str(), time / floor->second);
    }
    benchmark::Shutdown();
    return 0;
}
