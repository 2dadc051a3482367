/*
 * Turns an icon id into a rendered picture: the name before the '?' picks a bundled SVG, the
 * colour after it is written into the SVG's text, and the result is painted onto a transparent
 * image. A refused name or a file that does not open returns that image still blank, with its size
 * already reported.
 */
#include "svgiconprovider.h"

#include <QColor>
#include <QFile>
#include <QPainter>
#include <QRegularExpression>
#include <QSvgRenderer>
#include <QUrlQuery>

SvgIconProvider::SvgIconProvider() : QQuickImageProvider(QQuickImageProvider::Image) {}

QImage SvgIconProvider::requestImage(const QString &id, QSize *size, const QSize &requestedSize)
{
    // Without a '?' the index is -1, for which left() returns the whole id.
    const qsizetype query = id.indexOf(QLatin1Char('?'));
    const QString name = id.left(query);
    static const QRegularExpression validName(QStringLiteral("^[a-z0-9-]+$"));
    const QSize target = requestedSize.isValid() && !requestedSize.isEmpty() ? requestedSize : QSize(24, 24);
    QImage image(target, QImage::Format_ARGB32_Premultiplied);
    image.fill(Qt::transparent);
    if (size)
        *size = target;
    if (!validName.match(name).hasMatch())
        return image;

    QFile file(QStringLiteral(":/icons/%1.svg").arg(name));
    if (!file.open(QIODevice::ReadOnly))
        return image;
    QByteArray svg = file.readAll();

    QColor color(Qt::white);
    if (query >= 0) {
        const QColor requested = QColor::fromString(
            QUrlQuery(id.mid(query + 1)).queryItemValue(QStringLiteral("color"), QUrl::FullyDecoded));
        if (requested.isValid())
            color = requested;
    }
    // SVG takes colour and opacity apart: #80ffffff becomes stroke #ffffff with an opacity of
    // about 0.5.
    const QByteArray stroke = QStringLiteral("stroke=\"%1\" stroke-opacity=\"%2\"")
                                  .arg(color.name(QColor::HexRgb))
                                  .arg(color.alphaF())
                                  .toUtf8();
    svg.replace("stroke=\"currentColor\"", stroke);

    QSvgRenderer renderer(svg);
    QPainter painter(&image);
    renderer.render(&painter);
    return image;
}
