#pragma once

#include <QObject>
#include <QPointF>
#include <QRectF>
#include <QSizeF>
#include <QtQmlIntegration>

// Where a pop-up window of a given size goes for a button: centred over the button, just above
// it, or just below where the screen has no room above; moved as little as needed to stay on the
// screen's available area.
class PopupPlacement : public QObject {
    Q_OBJECT
    QML_ELEMENT
    QML_SINGLETON

public:
    static constexpr qreal gap = 6;

    explicit PopupPlacement(QObject *parent = nullptr) : QObject(parent) {}

    // All in screen coordinates; the result is the window's top-left corner.
    Q_INVOKABLE static QPointF position(const QRectF &button, const QSizeF &size, const QRectF &available);
};
