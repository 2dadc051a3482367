#pragma once

#include <QString>
#include <QStringView>

// Paths and quotes as the model writes them come wrapped in marks of many kinds; each caller
// names the characters it strips.
namespace TextTrim {
// `text` without any of `characters` at either end.
QString trimmedOf(QStringView text, QStringView characters);
}  // namespace TextTrim
