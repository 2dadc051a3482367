#pragma once

#include <QList>
#include <QQuickItem>
#include <QRectF>
#include <QSizeF>
#include <QtQmlIntegration>

// Lays its children out left to right at their implicit sizes and starts a new row where the
// next one would pass the right edge. A child wider than the layout is never shrunk: it gets a
// row of its own. Hidden and empty children are passed over. The layout takes the whole width it
// is given and the height of its rows.
class FlowLayout : public QQuickItem {
    Q_OBJECT
    QML_ELEMENT
    Q_PROPERTY(qreal spacing READ spacing WRITE setSpacing NOTIFY spacingChanged)

public:
    struct Arrangement {
        QList<QRectF> frames;  // one per child, in order
        qreal height = 0;
    };

    explicit FlowLayout(QQuickItem *parent = nullptr);

    qreal spacing() const
    {
        return m_spacing;
    }
    void setSpacing(qreal spacing);

    // `spacing` lies between neighbours in a row and between rows.
    static Arrangement arrange(qreal maxWidth, const QList<QSizeF> &sizes, qreal spacing);

Q_SIGNALS:
    void spacingChanged();

protected:
    void itemChange(ItemChange change, const ItemChangeData &value) override;
    void geometryChange(const QRectF &newGeometry, const QRectF &oldGeometry) override;
    void updatePolish() override;

private:
    void watch(QQuickItem *child);

    qreal m_spacing = 0;
};
