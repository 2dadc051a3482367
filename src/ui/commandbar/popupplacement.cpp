#include "popupplacement.h"

#include <algorithm>

QPointF PopupPlacement::position(const QRectF &button, const QSizeF &size, const QRectF &available)
{
    qreal x = button.center().x() - size.width() / 2;
    qreal y = button.top() - gap - size.height();
    if (y < available.top())
        y = button.bottom() + gap;
    // A window larger than the area keeps its top-left corner on screen.
    x = std::max(available.left(), std::min(x, available.right() - size.width()));
    y = std::max(available.top(), std::min(y, available.bottom() - size.height()));
    return {x, y};
}
