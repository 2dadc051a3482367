#pragma once

#include <QObject>
#include <QString>
#include <QtQmlIntegration>

// The settings' own help texts, whose code spans (text between back quotes) show in a monospaced
// face. Only for texts written here: data is always shown as plain text.
class HelpMarkup : public QObject {
    Q_OBJECT
    QML_ELEMENT
    QML_SINGLETON

public:
    explicit HelpMarkup(QObject *parent = nullptr);

    // Rich text for a Text item: everything escaped, code spans in <code>, line breaks kept.
    Q_INVOKABLE static QString richText(const QString &markdown);
};
