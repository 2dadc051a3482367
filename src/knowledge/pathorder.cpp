/*
 * Compares two names as lists of code points; a name sorts before any longer one it begins.
 */
#include "pathorder.h"

#include <QList>
#include <algorithm>

namespace PathOrder {

bool beforeByCodePoint(const QString &a, const QString &b)
{
    const QList<uint> left = a.toUcs4();
    const QList<uint> right = b.toUcs4();
    return std::lexicographical_compare(left.begin(), left.end(), right.begin(), right.end());
}

}  // namespace PathOrder
