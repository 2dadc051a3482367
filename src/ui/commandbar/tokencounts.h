#pragma once

#include <QObject>
#include <QString>
#include <QtQmlIntegration>

// The token counts of the last answer as the input row shows them. Counts arrive as QML numbers
// and are written as whole numbers.
class TokenCounts : public QObject {
    Q_OBJECT
    QML_ELEMENT
    QML_SINGLETON

public:
    explicit TokenCounts(QObject *parent = nullptr);

    // Below 1000 the number itself; from 1000 thousands with one decimal and "k" (1.5k, 1234.6k).
    Q_INVOKABLE static QString compact(double count);
    // "Tokens — input: N, output: M", in full.
    Q_INVOKABLE static QString toolTip(double input, double output);
};
