#pragma once

#include <QFutureWatcher>
#include <QImage>
#include <QQuickPaintedItem>
#include <QTimer>
#include <QtQmlIntegration>

// One page of a PDF, drawn at the item's width. The page is rendered off the GUI thread, again
// when the width settles at another size; until then the item keeps the page's last picture.
class PdfPageItem : public QQuickPaintedItem {
    Q_OBJECT
    QML_ELEMENT
    Q_PROPERTY(QString path READ path WRITE setPath NOTIFY pathChanged)
    Q_PROPERTY(int pageIndex READ pageIndex WRITE setPageIndex NOTIFY pageIndexChanged)
    // The height the page takes at the item's width: A4's proportion until it is rendered.
    Q_PROPERTY(qreal pageHeight READ pageHeight NOTIFY pageHeightChanged)
    Q_PROPERTY(bool rendered READ rendered NOTIFY pageHeightChanged)

public:
    explicit PdfPageItem(QQuickItem *parent = nullptr);

    QString path() const
    {
        return m_path;
    }
    void setPath(const QString &path);
    int pageIndex() const
    {
        return m_pageIndex;
    }
    void setPageIndex(int index);
    qreal pageHeight() const;
    bool rendered() const
    {
        return !m_image.isNull();
    }

    void paint(QPainter *painter) override;

Q_SIGNALS:
    void pathChanged();
    void pageIndexChanged();
    void pageHeightChanged();

protected:
    void geometryChange(const QRectF &newGeometry, const QRectF &oldGeometry) override;

private:
    void render();

    QString m_path;
    int m_pageIndex = 0;
    QImage m_image;
    QTimer m_settle;
    QFutureWatcher<QImage> m_watcher;
    int m_renderedWidth = 0;
};
