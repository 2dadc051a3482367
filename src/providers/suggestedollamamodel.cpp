/*
 * Holds the suggestion table as constant data that callers share by reference.
 */
#include "suggestedollamamodel.h"

const QList<SuggestedOllamaModel> &SuggestedOllamaModel::all()
{
    // Built once, on the first call, and never changed, so the returned reference stays good for
    // later calls. Each row fills the struct in its declared order: tag, display name, download
    // size, RAM, tool support, blurb. The first row is thus a 16 GB download for a machine with 32
    // GB. A field added or moved in the struct has to be matched in each row, and the tool flag
    // has to agree with its blurb, because the three rows with false also tell the user that tools
    // are missing.
    static const QList<SuggestedOllamaModel> table{
        {QStringLiteral("gemma4:26b"), QStringLiteral("Gemma 4 \u00b7 26B"), 16.0, 32, true,
         QStringLiteral("Fast mixture of experts with tool support. Best local pick on 32 GB and up.")},
        {QStringLiteral("gemma4:12b-it-qat"), QStringLiteral("Gemma 4 \u00b7 12B (QAT)"), 7.2, 16, true,
         QStringLiteral("Tool-capable Gemma for 16 GB machines, tested with Velnora's tool flow. Use this QAT build, "
                        "the plain gemma4:12b has a tool-call bug.")},
        {QStringLiteral("llama3.2:3b"), QStringLiteral("Llama 3.2 \u00b7 3B"), 2.0, 8, true,
         QStringLiteral("Solid all-rounder with tool support. Runs on most machines.")},
        {QStringLiteral("qwen3:8b"), QStringLiteral("Qwen 3 \u00b7 8B"), 5.2, 16, true,
         QStringLiteral("Stronger reasoning and tool use.")},
        {QStringLiteral("llama3.1:8b"), QStringLiteral("Llama 3.1 \u00b7 8B"), 4.7, 16, true,
         QStringLiteral("Great tool-caller, widely supported.")},
        {QStringLiteral("qwen3:14b"), QStringLiteral("Qwen 3 \u00b7 14B"), 9.3, 32, true,
         QStringLiteral("High quality with tools, wants more RAM.")},
        {QStringLiteral("gemma3:1b"), QStringLiteral("Gemma 3 \u00b7 1B"), 0.8, 8, false,
         QStringLiteral("Tiny and fast, but no tool support, so notes search and connectors won't work.")},
        {QStringLiteral("gemma3:4b"), QStringLiteral("Gemma 3 \u00b7 4B"), 3.3, 16, false,
         QStringLiteral("Nice writer, but no tool support \u2014 chat only.")},
        {QStringLiteral("gemma3:27b"), QStringLiteral("Gemma 3 \u00b7 27B"), 17.0, 48, false,
         QStringLiteral("Most capable Gemma, but no tool calls \u2014 chat only.")},
    };
    return table;
}
