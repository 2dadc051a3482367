#pragma once

#include <QHash>
#include <QObject>
#include <QString>
#include <QtQmlIntegration>

// The heights the transcript's answers took, by message and width. An answer out of view is made
// in the background, and until it is done its row holds the height it took before, or, the first
// time, an estimate from its text: the list then makes about as many rows ahead as it needs.
class TranscriptRowHeights : public QObject {
    Q_OBJECT
    QML_ELEMENT

public:
    explicit TranscriptRowHeights(QObject *parent = nullptr);

    // The row's height at this width as last measured, or an estimate.
    Q_INVOKABLE qreal expected(const QString &messageId, const QString &text, qreal width) const;
    Q_INVOKABLE void remember(const QString &messageId, qreal width, qreal height);

    // About 7 points a character and 24 a line in an answer's column, 6 more for a blank line.
    static qreal estimate(const QString &text, qreal width);

    // Enough for every answer of a few long chats at a few widths.
    static constexpr int capacity = 4000;

private:
    static QString key(const QString &messageId, qreal width);

    QHash<QString, qreal> m_heights;
};
