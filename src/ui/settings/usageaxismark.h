#pragma once

#include <QObject>
#include <QString>
#include <QtQmlIntegration>

// A labelled place on an axis of the usage chart: a y in the plot for the cost axis, the centre x
// of a bucket for the time axis.
struct UsageAxisMark {
    Q_GADGET
    QML_VALUE_TYPE(usageAxisMark)
    Q_PROPERTY(qreal position MEMBER position CONSTANT)
    Q_PROPERTY(QString text MEMBER text CONSTANT)

public:
    qreal position = 0;
    QString text;

    friend bool operator==(const UsageAxisMark &, const UsageAxisMark &) = default;
};
