#pragma once

#include "answerpiece.h"

#include <QAbstractListModel>
#include <QString>
#include <QtQmlIntegration>

// The children of one answer's typed view as a list: one row per card or Markdown segment, in
// the order of the text. A new text updates the rows by position: a row that keeps its kind keeps
// its view (a draft card's confirmation survives), the others are replaced.
class TypedResponseModel : public QAbstractListModel {
    Q_OBJECT
    QML_ELEMENT
    Q_PROPERTY(QString markdown READ markdown WRITE setMarkdown NOTIFY markdownChanged)

public:
    enum class PieceKind {
        Markdown = int(AnswerPiece::Kind::Markdown),
        Quote = int(AnswerPiece::Kind::Quote),
        Table = int(AnswerPiece::Kind::Table),
        Draft = int(AnswerPiece::Kind::Draft),
        Reply = int(AnswerPiece::Kind::Reply),
        Summary = int(AnswerPiece::Kind::Summary),
        Note = int(AnswerPiece::Kind::Note),
    };
    Q_ENUM(PieceKind)
    enum class NoteKind {
        Info = int(ResponseBlock::NoteKind::Info),
        Warning = int(ResponseBlock::NoteKind::Warning),
        Tip = int(ResponseBlock::NoteKind::Tip),
    };
    Q_ENUM(NoteKind)
    enum Role {
        KindRole = Qt::UserRole + 1,
        ContentRole,
        TitleRole,
        HasTitleRole,
        NoteKindRole,
        HeadersRole,
        RowsRole
    };

    explicit TypedResponseModel(QObject *parent = nullptr);

    QString markdown() const
    {
        return m_markdown;
    }
    void setMarkdown(const QString &markdown);
    const QList<AnswerPiece> &pieces() const
    {
        return m_pieces;
    }

    int rowCount(const QModelIndex &parent = {}) const override;
    QVariant data(const QModelIndex &index, int role) const override;
    QHash<int, QByteArray> roleNames() const override;

Q_SIGNALS:
    void markdownChanged();

private:
    QString m_markdown;
    QList<AnswerPiece> m_pieces;
};
