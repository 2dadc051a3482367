#pragma once

#include "renderoptions.h"

#include <QStringList>
#include <functional>

// The thread store's warm-up: renders the stored answers of a loaded chat into the render cache
// off the GUI thread, so that they draw from the cache. Besides each whole answer it renders the
// pieces the answer views show: block contents, plain runs, quotes and table cells.
using MarkdownWarmUp = std::function<void(const QStringList &answers)>;

// `options` is called on the worker thread for the current render settings (the ERP base URL);
// it must be safe to call there.
MarkdownWarmUp markdownWarmUp(std::function<RenderOptions()> options);

// Renders the answers at once, on the calling thread.
void warmUpMarkdown(const QStringList &answers, const RenderOptions &options);
