/*
 * Builds the feed as text by filling one item template per version and placing the items, in the
 * order given, inside a fixed channel.
 */
#include "appcastfixture.h"

QByteArray appcastListing(const QStringList &versions, const QString &extraItems)
{
    QString items;
    for (const QString &version : versions) {
        items += QStringLiteral("<item><title>Version %1</title><link>https://example.org/releases/%1</link>"
                                "<sparkle:version>%1</sparkle:version>"
                                "<enclosure url=\"https://example.org/Velnora-%1.tar.gz\" length=\"1\" "
                                "type=\"application/octet-stream\"/></item>")
                     .arg(version);
    }
    // Both values go in with one arg() call, so a "%1" or "%2" inside the items is not replaced
    // again.
    return QStringLiteral("<?xml version=\"1.0\" encoding=\"utf-8\"?>"
                          "<rss version=\"2.0\" xmlns:sparkle=\"http://www.andymatuschak.org/xml-namespaces/sparkle\">"
                          "<channel><title>Velnora</title>%1%2</channel></rss>")
        .arg(items, extraItems)
        .toUtf8();
}
