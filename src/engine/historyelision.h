#pragma once

#include <QString>

// A stored text as it goes back to a model: whole up to 32,768 characters, else cut there with
// a note saying how many characters were left out. Characters are user-perceived characters.
namespace HistoryElision {
constexpr qsizetype limit = 32768;
QString elide(const QString &text);
}  // namespace HistoryElision
