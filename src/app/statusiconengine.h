#pragma once

#include <QIconEngine>

// The status item's icon: the product's initial "V" in a bold serif, drawn at whatever size the tray
// asks for. Trays here do not tint template images, so the letter takes the desktop palette's text
// colour.
class StatusIconEngine : public QIconEngine {
public:
    void paint(QPainter *painter, const QRect &rect, QIcon::Mode mode, QIcon::State state) override;
    QPixmap pixmap(const QSize &size, QIcon::Mode mode, QIcon::State state) override;
    QList<QSize> availableSizes(QIcon::Mode mode, QIcon::State state) override;
    QIconEngine *clone() const override;
    QString key() const override;
};
