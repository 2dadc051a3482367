/*
 * Parses an RSS feed held in memory and picks the entry with the highest version. One stream
 * reader moves forward through rss, channel and item; readItem() consumes a whole item and returns
 * its fields, and newest() compares them and keeps the best so far. Each branch must leave the
 * reader at the end of the element it handled, or the loops around it would lose their level.
 */
#include "appcast.h"

#include "updateversion.h"

#include <QXmlStreamReader>

namespace {

const QString sparkle = QStringLiteral("http://www.andymatuschak.org/xml-namespaces/sparkle");

struct Item {
    QString version;
    QString shortVersion;
    QUrl link;
    QUrl notes;
    QUrl download;
    bool forThisSystem = true;
};

std::optional<QUrl> webLink(const QString &text)
{
    const QUrl url(text.trimmed(), QUrl::StrictMode);
    const QString scheme = url.scheme().toLower();
    if (url.isValid() && !url.host().isEmpty() && (scheme == QLatin1String("https") || scheme == QLatin1String("http")))
        return url;
    return std::nullopt;
}

Item readItem(QXmlStreamReader &xml)
{
    Item item;
    while (xml.readNextStartElement()) {
        const QStringView name = xml.name();
        const bool inSparkle = xml.namespaceUri() == sparkle;
        if (name == QLatin1String("enclosure")) {
            const QXmlStreamAttributes attributes = xml.attributes();
            // Attributes of the enclosure only fill gaps, while the child elements below
            // overwrite, so a version element wins whichever comes first.
            if (item.version.isEmpty())
                item.version = attributes.value(sparkle, QStringLiteral("version")).toString();
            if (item.shortVersion.isEmpty())
                item.shortVersion = attributes.value(sparkle, QStringLiteral("shortVersionString")).toString();
            const QString system = attributes.value(sparkle, QStringLiteral("os")).toString();
            // An enclosure that names no system counts as fit for this one.
            if (!system.isEmpty() && system.compare(QLatin1String("linux"), Qt::CaseInsensitive) != 0)
                item.forThisSystem = false;
            item.download = webLink(attributes.value(QStringLiteral("url")).toString()).value_or(QUrl());
            xml.skipCurrentElement();
        } else if (inSparkle && name == QLatin1String("version")) {
            item.version = xml.readElementText().trimmed();
        } else if (inSparkle && name == QLatin1String("shortVersionString")) {
            item.shortVersion = xml.readElementText().trimmed();
        } else if (inSparkle && name == QLatin1String("releaseNotesLink")) {
            item.notes = webLink(xml.readElementText()).value_or(QUrl());
        } else if (!inSparkle && name == QLatin1String("link")) {
            item.link = webLink(xml.readElementText()).value_or(QUrl());
        } else {
            xml.skipCurrentElement();
        }
    }
    return item;
}

}  // namespace

namespace Appcast {

std::optional<Release> newest(const QByteArray &feed)
{
    QXmlStreamReader xml(feed);
    std::optional<Release> best;
    if (!xml.readNextStartElement() || xml.name() != QLatin1String("rss"))
        return std::nullopt;
    while (xml.readNextStartElement()) {
        if (xml.name() != QLatin1String("channel")) {
            xml.skipCurrentElement();
            continue;
        }
        while (xml.readNextStartElement()) {
            if (xml.name() != QLatin1String("item")) {
                xml.skipCurrentElement();
                continue;
            }
            const Item item = readItem(xml);
            // With a short version "2.1.0" and a version "2100", "2.1.0" is compared and reported.
            const QString version = item.shortVersion.isEmpty() ? item.version : item.shortVersion;
            if (version.isEmpty() || !item.forThisSystem)
                continue;
            // Strictly greater, so of two items with equal versions the earlier one in the feed
            // stays.
            if (!best || UpdateVersion::compare(version, best->version) > 0) {
                const QUrl link
                    = !item.link.isEmpty() ? item.link : (!item.notes.isEmpty() ? item.notes : item.download);
                best = Release{version, link};
            }
        }
    }
    // Broken or cut-off XML ends the loops just as the end of the feed does, so a release found
    // before the error is dropped here.
    if (xml.hasError())
        return std::nullopt;
    return best;
}

}  // namespace Appcast
