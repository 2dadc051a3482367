#pragma once

#include <QString>

// The cap on what some tools hand back to the model: 32,768 user-perceived characters, then a
// note with the number of characters left out.
inline constexpr qsizetype kToolOutputCap = 32768;

QString capToolOutput(const QString &text);
