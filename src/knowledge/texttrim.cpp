/*
 * Strips the front, then the back, comparing single UTF-16 units; a text made only of `characters`
 * ends up empty.
 */
#include "texttrim.h"

namespace TextTrim {

QString trimmedOf(QStringView text, QStringView characters)
{
    while (!text.isEmpty() && characters.contains(text.front()))
        text = text.sliced(1);
    while (!text.isEmpty() && characters.contains(text.back()))
        text.chop(1);
    return text.toString();
}

}  // namespace TextTrim
