#pragma once

#include <QColor>
#include <QObject>
#include <QString>
#include <QtQmlIntegration>

// A category with its colour and what it cost, as the legend and the bar tooltip list it.
struct UsageCategoryRow {
    Q_GADGET
    QML_VALUE_TYPE(usageCategoryRow)
    Q_PROPERTY(QString category MEMBER category CONSTANT)
    Q_PROPERTY(QColor color MEMBER color CONSTANT)
    Q_PROPERTY(QString costText MEMBER costText CONSTANT)

public:
    QString category;
    QColor color;
    QString costText;

    friend bool operator==(const UsageCategoryRow &, const UsageCategoryRow &) = default;
};
