/*
 * Splits each version into its leading dotted numbers and the text after them, and compares the
 * texts only when the numbers tie. Nothing is rejected: a version that does not start with a
 * number, after an optional v, counts wholly as a pre-release.
 */
#include "updateversion.h"

#include <QList>
#include <QRegularExpression>

namespace {

struct Parts {
    QList<qint64> release;
    QString preRelease;  // empty for a release
};

// "v1.2-rc.2" gives the numbers 1 and 2 and the pre-release "rc.2".
Parts parse(const QString &version)
{
    static const QRegularExpression releasePart(QStringLiteral("^\\d+(?:\\.\\d+)*"));
    Parts parts;
    QString text = version.trimmed();
    if (text.startsWith(QLatin1Char('v'), Qt::CaseInsensitive))
        text.remove(0, 1);
    const QRegularExpressionMatch match = releasePart.match(text);
    if (match.hasMatch()) {
        for (const QString &number : match.captured().split(QLatin1Char('.')))
            parts.release.append(number.toLongLong());
    }
    parts.preRelease = text.mid(match.hasMatch() ? match.capturedLength() : 0);
    // Leading separators go, so "1.2-b1" equals "1.2b1", and "1.2-" is left with no pre-release
    // and counts as a release.
    while (!parts.preRelease.isEmpty() && !parts.preRelease.front().isLetterOrNumber())
        parts.preRelease.remove(0, 1);
    return parts;
}

// Runs of digits by value, runs of letters without regard to case, in turn.
int comparePreRelease(const QString &a, const QString &b)
{
    // Punctuation and underscores only separate tokens, so "rc.2" and "rc2" both give "rc" and
    // "2".
    static const QRegularExpression token(QStringLiteral("\\d+|[^\\d\\W_]+"),
                                          QRegularExpression::UseUnicodePropertiesOption);
    QRegularExpressionMatchIterator left = token.globalMatch(a);
    QRegularExpressionMatchIterator right = token.globalMatch(b);
    while (left.hasNext() && right.hasNext()) {
        const QString x = left.next().captured();
        const QString y = right.next().captured();
        // A token is all digits or all letters, so its first character tells which.
        const bool xNumber = x.front().isDigit();
        const bool yNumber = y.front().isDigit();
        int order = 0;
        // By value "rc2" comes before "rc10"; where a number meets a word, the number is the
        // newer.
        if (xNumber && yNumber)
            order = x.toLongLong() < y.toLongLong() ? -1 : (x.toLongLong() > y.toLongLong() ? 1 : 0);
        else if (xNumber != yNumber)
            order = xNumber ? 1 : -1;
        else
            order = x.compare(y, Qt::CaseInsensitive);
        if (order != 0)
            return order < 0 ? -1 : 1;
    }
    // With all shared tokens equal, the longer one is newer: "b1" follows "b".
    return left.hasNext() ? 1 : (right.hasNext() ? -1 : 0);
}

}  // namespace

namespace UpdateVersion {

int compare(const QString &a, const QString &b)
{
    const Parts x = parse(a);
    const Parts y = parse(b);
    for (qsizetype i = 0; i < std::max(x.release.size(), y.release.size()); ++i) {
        // Past the end of the shorter list value() gives 0.
        const qint64 left = x.release.value(i, 0);
        const qint64 right = y.release.value(i, 0);
        if (left != right)
            return left < right ? -1 : 1;
    }
    if (x.preRelease.isEmpty() || y.preRelease.isEmpty())
        return x.preRelease.isEmpty() == y.preRelease.isEmpty() ? 0 : (x.preRelease.isEmpty() ? 1 : -1);
    return comparePreRelease(x.preRelease, y.preRelease);
}

}  // namespace UpdateVersion
