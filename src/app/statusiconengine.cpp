/*
 * Draws the tray letter from its vector outline, so a requested size is rendered afresh rather
 * than scaled from a bitmap. Measures are given for an 18-unit box and multiplied by the target's
 * height over 18. pixmap() only prepares a transparent canvas and leaves the drawing to paint().
 */
#include "statusiconengine.h"

#include <QFont>
#include <QFontDatabase>
#include <QFontMetricsF>
#include <QPainter>
#include <QPainterPath>
#include <QPen>
#include <QPixmap>

namespace {
// Sizes are those of an 18-point box; the font scales with the box.
constexpr qreal designBox = 18.0;

// Takes the first named serif that is installed, else the alias, and sizes it in pixels at 17 for
// each 18 of box height. A 36-pixel box has scale 2 and gets 34 pixels; the floor of 1 keeps a
// tiny or empty box from giving setPixelSize() a size it rejects.
QFont letterFont(qreal scale)
{
    const QStringList families = QFontDatabase::families();
    QFont font;
    qreal points = 17.0;
    if (families.contains(QStringLiteral("Hoefler Text"))) {
        font.setFamily(QStringLiteral("Hoefler Text"));
    } else if (families.contains(QStringLiteral("Times New Roman"))) {
        font.setFamily(QStringLiteral("Times New Roman"));
    } else {
        // Linux desktops name their serif face through fontconfig's "serif" alias.
        font.setFamily(QStringLiteral("serif"));
        font.setStyleHint(QFont::Serif);
    }
    font.setPixelSize(qMax(1, qRound(points * scale)));
    font.setBold(true);
    return font;
}
}  // namespace

void StatusIconEngine::paint(QPainter *painter, const QRect &rect, QIcon::Mode mode, QIcon::State)
{
    // Only the height sets the scale, so a rectangle wider than it is high keeps the letter's
    // proportions and leaves room at the sides.
    const qreal scale = rect.height() / designBox;
    const QFont font = letterFont(scale);
    const QString letter = QStringLiteral("V");
    const QFontMetricsF metrics(font);
    const qreal w = metrics.horizontalAdvance(letter);
    const qreal h = metrics.height();
    // Centred, half a point below the middle.
    const QPointF origin(rect.x() + (rect.width() - w) * 0.5,
                         rect.y() + (rect.height() - h) * 0.5 + 0.5 * scale + metrics.ascent());
    QPainterPath shape;
    // addText() takes the left end of the baseline as its origin, which is why the ascent was
    // added to the top of the centred line.
    shape.addText(origin, font, letter);
    const qreal opacity = mode == QIcon::Disabled ? 0.45 : 1.0;
    painter->save();
    painter->setRenderHint(QPainter::Antialiasing);
    painter->setOpacity(opacity);
    // The outline is stroked on both sides of the edge; the fill covers its inner half.
    painter->strokePath(shape, QPen(QColor(20, 20, 24, 235), 2.4 * scale, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
    // Has to follow the stroke: the other order would leave 1.2 units of dark line inside the
    // letter's edge.
    painter->fillPath(shape, QColor(250, 250, 250));
    painter->restore();
}

QPixmap StatusIconEngine::pixmap(const QSize &size, QIcon::Mode mode, QIcon::State state)
{
    QPixmap pixmap(size);
    // A new QPixmap has undefined content, and paint() covers only the letter, so the rest must be
    // cleared first.
    pixmap.fill(Qt::transparent);
    QPainter painter(&pixmap);
    paint(&painter, QRect(QPoint(0, 0), size), mode, state);
    return pixmap;
}

QList<QSize> StatusIconEngine::availableSizes(QIcon::Mode, QIcon::State)
{
    return {QSize(16, 16), QSize(18, 18), QSize(22, 22), QSize(24, 24), QSize(32, 32), QSize(48, 48), QSize(64, 64)};
}

QIconEngine *StatusIconEngine::clone() const
{
    // The engine holds no state of its own, so a fresh one is a full copy; the caller owns it.
    return new StatusIconEngine;
}

QString StatusIconEngine::key() const
{
    return QStringLiteral("VelnoraStatusIcon");
}
