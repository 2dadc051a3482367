#pragma once

#include <QObject>
#include <QString>
#include <QtQmlIntegration>

// Rich copy for the views: puts answer Markdown on the clipboard as HTML, RTF and plain text.
class AnswerClipboard : public QObject {
    Q_OBJECT
    QML_ELEMENT
    QML_SINGLETON

public:
    explicit AnswerClipboard(QObject *parent = nullptr);

    Q_INVOKABLE static void copy(const QString &markdown);
};
