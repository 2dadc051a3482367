#pragma once

#include <QList>
#include <QStringView>

// The lines of a text as every reader of the notes numbers them: LF, CR, CR LF, next line (U+0085),
// line separator and paragraph separator each end one line, so a file saved with CR LF has the
// same line numbers as one saved with LF. A final break is followed by one more, empty, line.
namespace TextLines {
QList<QStringView> split(QStringView text);
}  // namespace TextLines
