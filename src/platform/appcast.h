#pragma once

#include <QByteArray>
#include <QString>
#include <QUrl>

#include <optional>

// An update feed in the appcast format (RSS 2.0 with the sparkle namespace): the releases it lists
// and the newest of them for this desktop.
namespace Appcast {

struct Release {
    QString version;  // what is compared: the short version string, else the version
    QUrl link;  // where the user reads about it and downloads it; http or https only
};

// The newest release of the feed, leaving out those built for another system only; none when the
// feed cannot be read or lists no release.
std::optional<Release> newest(const QByteArray &feed);

}  // namespace Appcast
