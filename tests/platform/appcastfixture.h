#pragma once

#include <QByteArray>
#include <QString>
#include <QStringList>

// An update feed in the appcast format with one item per version, each linking to its release page
// "https://example.org/releases/<version>" and offering a download; `extraItems` is put after them.
QByteArray appcastListing(const QStringList &versions, const QString &extraItems = QString());
