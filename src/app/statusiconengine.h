#pragma once

#include <QIconEngine>

// The status item's icon: the product's initial "V" in a bold serif, drawn at whatever size the tray
// asks for. Trays here neither tint template images nor say whether they are light or dark, so the
// letter is light with a dark outline, which reads on either.
class StatusIconEngine : public QIconEngine {
public:
    void paint(QPainter *painter, const QRect &rect, QIcon::Mode mode, QIcon::State state) override;
    QPixmap pixmap(const QSize &size, QIcon::Mode mode, QIcon::State state) override;
    QList<QSize> availableSizes(QIcon::Mode mode, QIcon::State state) override;
    QIconEngine *clone() const override;
    QString key() const override;
};
