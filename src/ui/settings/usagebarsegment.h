#pragma once

#include <QColor>
#include <QObject>
#include <QString>
#include <QtQmlIntegration>

// One category's part of a bar of the usage chart, placed in the plot (origin at its top left).
struct UsageBarSegment {
    Q_GADGET
    QML_VALUE_TYPE(usageBarSegment)
    Q_PROPERTY(qreal x MEMBER x CONSTANT)
    Q_PROPERTY(qreal y MEMBER y CONSTANT)
    Q_PROPERTY(qreal width MEMBER width CONSTANT)
    Q_PROPERTY(qreal height MEMBER height CONSTANT)
    Q_PROPERTY(QColor color MEMBER color CONSTANT)
    Q_PROPERTY(qreal opacity MEMBER opacity CONSTANT)
    Q_PROPERTY(QString category MEMBER category CONSTANT)

public:
    qreal x = 0;
    qreal y = 0;
    qreal width = 0;
    qreal height = 0;
    QColor color;
    qreal opacity = 1;  // bars of buckets other than the selected one are dimmed
    QString category;

    friend bool operator==(const UsageBarSegment &, const UsageBarSegment &) = default;
};
