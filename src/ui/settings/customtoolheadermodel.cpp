/*
 * Presents the header list as a flat, editable model and is the list's owner while the tool is
 * edited. Views read and write single fields by role, and each change is announced through the
 * matching model signal. The editor takes the finished list back through headers().
 */
#include "customtoolheadermodel.h"

CustomToolHeaderModel::CustomToolHeaderModel(QList<CustomToolSpec::Header> headers, QObject *parent)
    : QAbstractListModel(parent), m_headers(std::move(headers))
{}

int CustomToolHeaderModel::rowCount(const QModelIndex &parent) const
{
    // A flat list has rows only under the invalid root index; a header itself has no children.
    return parent.isValid() ? 0 : int(m_headers.size());
}

QVariant CustomToolHeaderModel::data(const QModelIndex &index, int role) const
{
    if (!checkIndex(index, CheckIndexOption::IndexIsValid | CheckIndexOption::ParentIsInvalid))
        return {};
    const CustomToolSpec::Header &header = m_headers.at(index.row());
    switch (role) {
    case IdRole:
        return header.id.toString(QUuid::WithoutBraces);
    case NameRole:
        return header.name;
    case ValueRole:
        return header.value;
    default:
        return {};
    }
}

bool CustomToolHeaderModel::setData(const QModelIndex &index, const QVariant &value, int role)
{
    if (!checkIndex(index, CheckIndexOption::IndexIsValid | CheckIndexOption::ParentIsInvalid))
        return false;
    CustomToolSpec::Header &header = m_headers[index.row()];
    QString &field = role == NameRole ? header.name : header.value;
    if (role != NameRole && role != ValueRole)
        return false;
    // Writing the same text counts as success but emits no dataChanged, so a bound field does not
    // trigger itself again.
    if (field == value.toString())
        return true;
    field = value.toString();
    Q_EMIT dataChanged(index, index, {role});
    return true;
}

Qt::ItemFlags CustomToolHeaderModel::flags(const QModelIndex &index) const
{
    const Qt::ItemFlags flags = QAbstractListModel::flags(index);
    return index.isValid() ? flags | Qt::ItemIsEditable : flags;
}

QHash<int, QByteArray> CustomToolHeaderModel::roleNames() const
{
    return {{IdRole, "headerId"}, {NameRole, "name"}, {ValueRole, "value"}};
}

void CustomToolHeaderModel::add()
{
    const int row = int(m_headers.size());
    // The announced row is the size before the append: with three headers the new one is row 3.
    beginInsertRows(QModelIndex(), row, row);
    m_headers.append(CustomToolSpec::Header{});
    endInsertRows();
    Q_EMIT countChanged();
}

void CustomToolHeaderModel::remove(const QString &id)
{
    const QUuid uuid(id);
    // Matching rows need not be adjacent, so the whole model is reset instead of announcing row
    // ranges. The reset happens even when nothing matches; only countChanged depends on a removal.
    beginResetModel();
    const qsizetype removed = m_headers.removeIf([&](const CustomToolSpec::Header &h) { return h.id == uuid; });
    endResetModel();
    if (removed > 0)
        Q_EMIT countChanged();
}
