#pragma once

#include <QQuickImageProvider>

// Serves the bundled line icons (":/icons/<name>.svg", drawn with "currentColor") in a colour of the
// caller's choosing: "image://icon/pin?color=%23ffffff" or "?color=%2380ffffff" (#AARRGGBB).
class SvgIconProvider : public QQuickImageProvider {
public:
    SvgIconProvider();

    QImage requestImage(const QString &id, QSize *size, const QSize &requestedSize) override;
};
