#pragma once

#include <QString>

// The plain text of rich copy: Markdown without its inline, heading and quote markers. Fenced
// code, blank lines, list markers and table pipes stay as written.
QString markdownToPlainText(const QString &markdown);
