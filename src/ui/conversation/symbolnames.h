#pragma once

#include <QObject>
#include <QString>
#include <QtQmlIntegration>

// Icon names of the shared command vocabulary ("magnifyingglass", "doc.text", …) mapped to the
// bundled icon set; a name of the bundled set passes unchanged.
class SymbolNames : public QObject {
    Q_OBJECT
    QML_ELEMENT
    QML_SINGLETON

public:
    explicit SymbolNames(QObject *parent = nullptr);

    Q_INVOKABLE static QString iconFor(const QString &symbol);
    // The symbol of an attached file, by the extension of its name (lower-cased; none without a dot).
    Q_INVOKABLE static QString attachmentSymbol(const QString &filename);
    // Whether an attached file's extension is one of the image ones.
    Q_INVOKABLE static bool isImageAttachment(const QString &filename);
};
