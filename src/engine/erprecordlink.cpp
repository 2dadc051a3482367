/*
 * Finds the record a question points at, either through a desk link into the user's site or
 * through a bare id in the text. Both searches are pattern matches that return the first hit as a
 * DocType and a name; neither asks the site whether the record exists. The link search gets its
 * DocType from the slug, the id search from the prefix.
 */
#include "erprecordlink.h"

#include <QHash>
#include <QRegularExpression>
#include <QStringList>
#include <QUrl>

namespace {

constexpr qsizetype recordIdScanLength = 16384;

// Whether every "%" starts a two-digit hex escape and the escapes make valid UTF-8.
std::optional<QString> percentDecoded(const QString &text)
{
    // The negative lookahead finds a percent sign that lacks two hex digits after it: "50%25"
    // passes, "50%" and "%zz" are refused.
    static const QRegularExpression badEscape(QStringLiteral("%(?![0-9A-Fa-f]{2})"));
    if (badEscape.match(text).hasMatch())
        return std::nullopt;
    const QByteArray bytes = QByteArray::fromPercentEncoding(text.toUtf8());
    const QString decoded = QString::fromUtf8(bytes);
    // Decoding puts U+FFFD in place of invalid UTF-8, so encoding the result again gives other
    // bytes. "%FF" is refused this way, while "%C3%A9" comes back unchanged and is accepted.
    if (decoded.toUtf8() != bytes)
        return std::nullopt;
    return decoded;
}

}  // namespace

std::optional<ErpRecordLink> ErpRecordLink::parseERPLinks(const QString &question, const QString &baseURL)
{
    const QString host = QUrl(baseURL, QUrl::StrictMode).host();
    if (host.isEmpty())
        return std::nullopt;
    // Unicode white space ends a link, as it does for the reader.
    static const QRegularExpression deskLink(QStringLiteral("https?://[^\\s]*?/app/([a-z0-9\\-]+)/([^\\s/?#]+)"),
                                             QRegularExpression::UseUnicodePropertiesOption);
    for (auto it = deskLink.globalMatch(question); it.hasNext();) {
        const QRegularExpressionMatch match = it.next();
        if (!match.captured(0).contains(host))
            continue;
        const QString name = match.captured(2);
        // A name with a broken escape is kept as written, so the link still yields a record.
        return ErpRecordLink{doctypeForSlug(match.captured(1)), percentDecoded(name).value_or(name)};
    }
    return std::nullopt;
}

std::optional<ErpRecordLink> ErpRecordLink::findRecordId(const QString &question)
{
    static const QRegularExpression recordId(
        QStringLiteral("\\b[A-Z]{2,5}-\\d{4}-\\d{2,}\\b|\\bHD-\\d{3,}\\b|\\bISS-\\d{4,}\\b"),
        QRegularExpression::UseUnicodePropertiesOption);
    const QRegularExpressionMatch match = recordId.match(QStringView(question).left(recordIdScanLength));
    if (!match.hasMatch())
        return std::nullopt;
    const QString name = match.captured(0);
    // The long form can carry the prefix too: HD-2024-15 matches the first pattern and still
    // becomes an HD Ticket.
    return ErpRecordLink{name.startsWith(QLatin1String("HD-")) ? QStringLiteral("HD Ticket") : QStringLiteral("Issue"),
                         name};
}

QString ErpRecordLink::doctypeForSlug(const QString &slug)
{
    static const QHash<QString, QString> known{
        {QStringLiteral("hd-ticket"), QStringLiteral("HD Ticket")},
        {QStringLiteral("issue"), QStringLiteral("Issue")},
        {QStringLiteral("customer"), QStringLiteral("Customer")},
        {QStringLiteral("supplier"), QStringLiteral("Supplier")},
        {QStringLiteral("sales-invoice"), QStringLiteral("Sales Invoice")},
        {QStringLiteral("purchase-invoice"), QStringLiteral("Purchase Invoice")},
        {QStringLiteral("sales-order"), QStringLiteral("Sales Order")},
        {QStringLiteral("purchase-order"), QStringLiteral("Purchase Order")},
        {QStringLiteral("lead"), QStringLiteral("Lead")},
        {QStringLiteral("contact"), QStringLiteral("Contact")},
        {QStringLiteral("item"), QStringLiteral("Item")},
        {QStringLiteral("project"), QStringLiteral("Project")},
        {QStringLiteral("task"), QStringLiteral("Task")},
        {QStringLiteral("quotation"), QStringLiteral("Quotation")},
        {QStringLiteral("delivery-note"), QStringLiteral("Delivery Note")},
        {QStringLiteral("employee"), QStringLiteral("Employee")},
    };
    if (const auto found = known.constFind(slug); found != known.constEnd())
        return *found;
    QStringList words = slug.split(QLatin1Char('-'), Qt::SkipEmptyParts);
    // Only the first letter of each word changes, so "stock-entry" becomes "Stock Entry". Empty
    // parts were skipped, so a doubled hyphen adds no extra space.
    for (QString &word : words)
        word = word.left(1).toUpper() + word.mid(1);
    return words.join(QLatin1Char(' '));
}
