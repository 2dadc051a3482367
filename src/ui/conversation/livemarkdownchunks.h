#pragma once

#include "fencedcode.h"

#include <QAbstractListModel>
#include <QString>
#include <QStringList>
#include <QtQmlIntegration>

// The answer being streamed as Markdown chunks that no later text can change, and the tail that
// still may. A chunk ends at a blank line outside fenced code before a paragraph, heading, fence
// or rule (never inside a list, quote, table or indented block), once it is long enough. Chunks
// are only ever appended, so the view lays each one out once and a delta costs the tail alone.
class LiveMarkdownChunks : public QAbstractListModel {
    Q_OBJECT
    QML_ELEMENT
    Q_PROPERTY(QString tail READ tail NOTIFY tailChanged)
    Q_PROPERTY(
        int minimumChunkLength READ minimumChunkLength WRITE setMinimumChunkLength NOTIFY minimumChunkLengthChanged)

public:
    enum Role { MarkdownRole = Qt::UserRole + 1 };

    explicit LiveMarkdownChunks(QObject *parent = nullptr);

    QString tail() const
    {
        return m_tail;
    }
    int minimumChunkLength() const
    {
        return m_minimumChunkLength;
    }
    void setMinimumChunkLength(int length);
    const QStringList &chunks() const
    {
        return m_chunks;
    }

    // The whole live text as it stands. A text that does not continue the one before starts over.
    Q_INVOKABLE void update(const QString &text);

    int rowCount(const QModelIndex &parent = {}) const override;
    QVariant data(const QModelIndex &index, int role) const override;
    QHash<int, QByteArray> roleNames() const override;

Q_SIGNALS:
    void tailChanged();
    void minimumChunkLengthChanged();

private:
    void startOver();
    void settleUpTo(const QString &text, qsizetype end);

    QStringList m_chunks;
    QString m_tail;
    QString m_settled;  // the chunks, joined
    qsizetype m_scanned = 0;  // the start of the first line not yet looked at
    bool m_afterBlank = false;  // the last line looked at was blank and outside fenced code
    FencedCode m_fence;
    int m_minimumChunkLength = 1200;
};
