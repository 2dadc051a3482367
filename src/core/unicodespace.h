#pragma once

#include <QString>

// White space in the narrow sense the stores use for user text: the tab and the Unicode space
// separators, but no line breaks (QString::trimmed() removes those too).
namespace UnicodeSpace {
bool isSpace(QChar c);
QString trimmed(const QString &text);
}  // namespace UnicodeSpace
