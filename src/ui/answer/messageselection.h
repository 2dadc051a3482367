#pragma once

#include <QObject>
#include <QRectF>
#include <QString>
#include <QUuid>
#include <QtQmlIntegration>

// Text the user selected in an answer: which message, the trimmed text (never empty) and the
// bounding rectangle of the selected glyphs in the coordinates of the text item that holds it.
struct MessageSelection {
    Q_GADGET
    QML_VALUE_TYPE(messageSelection)
    Q_PROPERTY(QString messageId READ messageIdText CONSTANT)
    Q_PROPERTY(QString text MEMBER text CONSTANT)
    Q_PROPERTY(QRectF rect MEMBER rect CONSTANT)

public:
    QUuid messageId;
    QString text;
    QRectF rect;

    QString messageIdText() const
    {
        return messageId.toString(QUuid::WithoutBraces);
    }

    friend bool operator==(const MessageSelection &, const MessageSelection &) = default;
};
