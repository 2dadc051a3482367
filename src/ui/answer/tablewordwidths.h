#pragma once

#include <QList>
#include <QObject>
#include <QStringList>
#include <QVariantList>
#include <QtQmlIntegration>

// How narrow each column of an answer's table may get without breaking a word inside: the widest
// word of its cells, the header's in its semibold face, at the table's text size. Columns give
// room down to these; a table that needs more room than there is scrolls sideways.
class TableWordWidths : public QObject {
    Q_OBJECT
    QML_ELEMENT
    QML_SINGLETON

public:
    explicit TableWordWidths(QObject *parent = nullptr);

    // `rows`: the body rows, each a list of cell texts (inline Markdown).
    static QList<qreal> columnMinimums(const QStringList &headers, const QVariantList &rows);
    // The same, as numbers for a view.
    Q_INVOKABLE static QVariantList minimumsOf(const QStringList &headers, const QVariantList &rows);
    // The columns at those widths with `spacing` between them.
    Q_INVOKABLE static qreal totalWidth(const QStringList &headers, const QVariantList &rows, qreal spacing);
    // The widest word of a text in the table's body face or, with `header`, its header face.
    static qreal widestWord(const QString &text, bool header);
};
