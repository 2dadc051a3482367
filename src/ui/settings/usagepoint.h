#pragma once

#include <QDateTime>
#include <QString>
#include <QUuid>

// One bar segment of the usage chart: what one category cost in one bucket.
struct UsagePoint {
    QUuid id;  // fresh on every computation
    QDateTime bucketStart;  // local midnight of the bucket's first day
    QString category;  // a model id, "Unknown" or a provider name
    double cost = 0;  // US dollars
};

// What one category cost over the whole period.
struct UsageTotal {
    QString category;
    double cost = 0;

    friend bool operator==(const UsageTotal &, const UsageTotal &) = default;
};
