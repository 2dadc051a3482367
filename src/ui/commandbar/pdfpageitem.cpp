/*
 * Draws one PDF page from an image rendered on a worker thread. A new path, page or width restarts
 * a short timer; when it runs out, render() starts the work, and the watcher hands the finished
 * image back to the item for painting. The previous image stays in use until then.
 */
#include "pdfpageitem.h"

#include "pdfpageimage.h"

#include <QPainter>
#include <QQuickWindow>
#include <QtConcurrent>

PdfPageItem::PdfPageItem(QQuickItem *parent) : QQuickPaintedItem(parent)
{
    m_settle.setSingleShot(true);
    // Each start() begins the 120 ms again, so a continuous resize leads to one render after it
    // stops.
    m_settle.setInterval(120);
    connect(&m_settle, &QTimer::timeout, this, &PdfPageItem::render);
    connect(&m_watcher, &QFutureWatcher<QImage>::finished, this, [this] {
        const QImage image = m_watcher.result();
        if (image.isNull())
            return;
        m_image = image;
        Q_EMIT pageHeightChanged();
        update();
    });
}

void PdfPageItem::setPath(const QString &path)
{
    if (m_path == path)
        return;
    m_path = path;
    // Clears the remembered width, or render() would skip the new document at an unchanged item
    // width.
    m_renderedWidth = 0;
    m_settle.start();
    Q_EMIT pathChanged();
}

void PdfPageItem::setPageIndex(int index)
{
    if (m_pageIndex == index)
        return;
    m_pageIndex = index;
    m_renderedWidth = 0;
    m_settle.start();
    Q_EMIT pageIndexChanged();
}

qreal PdfPageItem::pageHeight() const
{
    if (m_image.isNull() || m_image.width() == 0)
        return width() * 1.414;
    // An image of 600 by 800 on an item 300 wide gives 400. Multiplying by the qreal width first
    // avoids integer division.
    return width() * m_image.height() / m_image.width();
}

void PdfPageItem::paint(QPainter *painter)
{
    if (m_image.isNull())
        return;
    painter->setRenderHint(QPainter::SmoothPixmapTransform);
    painter->drawImage(QRectF(0, 0, width(), pageHeight()), m_image);
}

void PdfPageItem::geometryChange(const QRectF &newGeometry, const QRectF &oldGeometry)
{
    QQuickPaintedItem::geometryChange(newGeometry, oldGeometry);
    if (newGeometry.width() != oldGeometry.width()) {
        Q_EMIT pageHeightChanged();
        m_settle.start();
    }
}

void PdfPageItem::render()
{
    const qreal ratio = window() ? window()->effectiveDevicePixelRatio() : 1.0;
    // Device pixels keep the page sharp: a width of 300 at ratio 2 renders 600 pixels.
    const int pixels = qRound(width() * ratio);
    if (m_path.isEmpty() || pixels <= 0 || pixels == m_renderedWidth)
        return;
    // One render at a time. The retry is set before m_renderedWidth is touched, so the postponed
    // size does not count as done.
    if (m_watcher.isRunning()) {
        m_settle.start();
        return;
    }
    m_renderedWidth = pixels;
    m_watcher.setFuture(QtConcurrent::run(&PdfPageImage::render, m_path, m_pageIndex, pixels));
}
