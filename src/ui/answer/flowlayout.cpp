/*
 * Places visible children in rows during Qt Quick's polish step. A new spacing or width, an added
 * or removed child, and a change in a child's implicit size or visibility each only ask for a
 * polish, so several changes before the next frame share one pass. updatePolish then collects the
 * sizes, lets arrange compute the frames without touching any item, and writes them back.
 */
#include "flowlayout.h"

#include <algorithm>

FlowLayout::FlowLayout(QQuickItem *parent) : QQuickItem(parent) {}

void FlowLayout::setSpacing(qreal spacing)
{
    if (qFuzzyCompare(m_spacing, spacing))
        return;
    m_spacing = spacing;
    Q_EMIT spacingChanged();
    polish();
}

FlowLayout::Arrangement FlowLayout::arrange(qreal maxWidth, const QList<QSizeF> &sizes, qreal spacing)
{
    Arrangement out;
    qreal x = 0;
    qreal y = 0;
    qreal rowHeight = 0;
    for (const QSizeF &size : sizes) {
        // The test x > 0 keeps an overwide first item from leaving an empty row above it. With
        // maxWidth 100, spacing 10 and widths 40, 50, 30, the second ends exactly at 100 and
        // stays; the third would end at 140 and wraps.
        if (x > 0 && x + size.width() > maxWidth) {
            y += rowHeight + spacing;
            x = 0;
            rowHeight = 0;
        }
        out.frames.append(QRectF(QPointF(x, y), size));
        rowHeight = std::max(rowHeight, size.height());
        x += size.width() + spacing;
    }
    out.height = sizes.isEmpty() ? 0 : y + rowHeight;
    return out;
}

void FlowLayout::watch(QQuickItem *child)
{
    connect(child, &QQuickItem::implicitWidthChanged, this, &QQuickItem::polish);
    connect(child, &QQuickItem::implicitHeightChanged, this, &QQuickItem::polish);
    connect(child, &QQuickItem::visibleChanged, this, &QQuickItem::polish);
}

void FlowLayout::itemChange(ItemChange change, const ItemChangeData &value)
{
    if (change == ItemChildAddedChange) {
        watch(value.item);
        polish();
    } else if (change == ItemChildRemovedChange) {
        // A child moved to another parent must no longer trigger layouts here.
        disconnect(value.item, nullptr, this, nullptr);
        polish();
    }
    QQuickItem::itemChange(change, value);
}

void FlowLayout::geometryChange(const QRectF &newGeometry, const QRectF &oldGeometry)
{
    QQuickItem::geometryChange(newGeometry, oldGeometry);
    // Row breaks depend on width alone.
    if (newGeometry.width() != oldGeometry.width())
        polish();
}

void FlowLayout::updatePolish()
{
    QList<QQuickItem *> children;
    QList<QSizeF> sizes;
    const QList<QQuickItem *> items = childItems();
    for (QQuickItem *child : items) {
        // Hidden children and empty ones (a Repeater among the pills) take no place.
        if (!child->isVisible() || child->implicitWidth() <= 0 || child->implicitHeight() <= 0)
            continue;
        children.append(child);
        sizes.append(QSizeF(child->implicitWidth(), child->implicitHeight()));
    }
    // Frames match children by index because both lists skip the same items.
    const Arrangement arrangement = arrange(width(), sizes, m_spacing);
    for (qsizetype i = 0; i < children.size(); ++i) {
        QQuickItem *child = children.at(i);
        child->setPosition(arrangement.frames.at(i).topLeft());
        child->setSize(arrangement.frames.at(i).size());
    }
    setImplicitHeight(arrangement.height);
}
