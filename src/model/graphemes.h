#pragma once

#include <QList>
#include <QString>
#include <QStringView>

// Text measured in user-perceived characters (extended grapheme clusters): an emoji or a letter
// with a combining accent counts as one.
namespace Graphemes {
qsizetype count(QStringView text);
// The first `n` characters (all of them when there are fewer).
QString left(const QString &text, qsizetype n);
// The code-unit position where each character starts, followed by the end of the last one
// counted: all characters, or only the first `limit` when a limit is given.
QList<qsizetype> boundaries(const QString &text, qsizetype limit = -1);
}  // namespace Graphemes
