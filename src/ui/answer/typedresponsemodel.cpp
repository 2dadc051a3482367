/*
 * Presents the pieces of one Markdown text as a flat list model. setMarkdown splits the new text
 * with AnswerPiece::of and compares it with the rows held so far, sending the narrowest row
 * signals its prefix comparison allows rather than a reset. data() then serves each piece's fields
 * by role.
 */
#include "typedresponsemodel.h"

#include <QVariantList>

TypedResponseModel::TypedResponseModel(QObject *parent) : QAbstractListModel(parent) {}

void TypedResponseModel::setMarkdown(const QString &markdown)
{
    if (m_markdown == markdown)
        return;
    m_markdown = markdown;
    QList<AnswerPiece> next = AnswerPiece::of(markdown);

    // Views choose their delegate by kind, so a row whose kind changes is replaced, not updated.
    qsizetype kept = 0;
    // Walks the common run of equal kinds from the top. Going from Markdown, Draft, Markdown to
    // Markdown, Draft, Table, Markdown keeps two rows, removes row 2 and inserts rows 2 and 3; the
    // last Markdown row is rebuilt although its kind still occurs.
    while (kept < m_pieces.size() && kept < next.size() && m_pieces.at(kept).kind == next.at(kept).kind) {
        if (!(m_pieces.at(kept) == next.at(kept))) {
            // Stored before the signal, because views read the row back through data() when it
            // arrives.
            m_pieces[kept] = next.at(kept);
            const QModelIndex at = index(int(kept));
            Q_EMIT dataChanged(at, at);
        }
        ++kept;
    }
    if (kept < m_pieces.size()) {
        beginRemoveRows({}, int(kept), int(m_pieces.size()) - 1);
        m_pieces.resize(kept);
        endRemoveRows();
    }
    // Any old rows past `kept` are gone by now, so appending puts the new ones exactly at the
    // announced positions.
    if (kept < next.size()) {
        beginInsertRows({}, int(kept), int(next.size()) - 1);
        m_pieces.append(next.mid(kept));
        endInsertRows();
    }
    // Sent last, so that listeners find the rows already matching the new text.
    Q_EMIT markdownChanged();
}

int TypedResponseModel::rowCount(const QModelIndex &parent) const
{
    return parent.isValid() ? 0 : int(m_pieces.size());
}

QVariant TypedResponseModel::data(const QModelIndex &index, int role) const
{
    // Also turns away rows out of range and indexes of other models, which keeps the at() below
    // within bounds.
    if (!checkIndex(index, CheckIndexOption::IndexIsValid | CheckIndexOption::ParentIsInvalid))
        return {};
    const AnswerPiece &piece = m_pieces.at(index.row());
    switch (role) {
    case KindRole:
        return int(piece.kind);  // QML compares it with the named values as numbers
    case ContentRole:
    case Qt::DisplayRole:
        return piece.content;
    case TitleRole:
        // An absent title reads as an empty string here; HasTitleRole tells the two apart.
        return piece.title.value_or(QString());
    case HasTitleRole:
        return piece.title.has_value();
    case NoteKindRole:
        return int(piece.noteKind);
    case HeadersRole:
        return piece.headers;
    case RowsRole: {
        QVariantList rows;
        rows.reserve(piece.rows.size());
        for (const QStringList &row : piece.rows)
            rows.append(row);
        return rows;
    }
    }
    return {};
}

// QML delegates bind to these names, so renaming one means changing the views as well. The base
// class's names are not included.
QHash<int, QByteArray> TypedResponseModel::roleNames() const
{
    return {
        {KindRole, "kind"},         {ContentRole, "content"}, {TitleRole, "title"}, {HasTitleRole, "hasTitle"},
        {NoteKindRole, "noteKind"}, {HeadersRole, "headers"}, {RowsRole, "rows"},
    };
}
