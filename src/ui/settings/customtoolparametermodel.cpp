/*
 * Holds an editable copy of a tool's parameters and serves them to QML as list rows. Edits of a
 * field come in through setData(), while add() and remove() change the rows and emit
 * countChanged(), which the constructor chains to edited(). One connection to edited() therefore
 * hears of both kinds of change. A type travels as its position in allParamTypes(), the same order
 * in which types() lists the names, so the two must not drift apart.
 */
#include "customtoolparametermodel.h"

CustomToolParameterModel::CustomToolParameterModel(QList<CustomToolSpec::Parameter> parameters, QObject *parent)
    : QAbstractListModel(parent), m_parameters(std::move(parameters))
{
    connect(this, &CustomToolParameterModel::countChanged, this, &CustomToolParameterModel::edited);
}

QStringList CustomToolParameterModel::types()
{
    QStringList names;
    for (const CustomToolSpec::ParamType type : CustomToolSpec::allParamTypes())
        names << CustomToolSpec::rawValue(type);
    return names;
}

int CustomToolParameterModel::rowCount(const QModelIndex &parent) const
{
    return parent.isValid() ? 0 : int(m_parameters.size());
}

QVariant CustomToolParameterModel::data(const QModelIndex &index, int role) const
{
    // Turns away an invalid index, one of another model and a row out of range, which keeps the
    // at() below in bounds.
    if (!checkIndex(index, CheckIndexOption::IndexIsValid | CheckIndexOption::ParentIsInvalid))
        return {};
    const CustomToolSpec::Parameter &parameter = m_parameters.at(index.row());
    switch (role) {
    case IdRole:
        return parameter.id.toString(QUuid::WithoutBraces);
    case NameRole:
        return parameter.name;
    case TypeRole:
        return int(CustomToolSpec::allParamTypes().indexOf(parameter.type));
    case DescriptionRole:
        return parameter.description;
    case RequiredRole:
        return parameter.required;
    default:
        return {};
    }
}

bool CustomToolParameterModel::setData(const QModelIndex &index, const QVariant &value, int role)
{
    if (!checkIndex(index, CheckIndexOption::IndexIsValid | CheckIndexOption::ParentIsInvalid))
        return false;
    CustomToolSpec::Parameter &parameter = m_parameters[index.row()];
    const CustomToolSpec::Parameter before = parameter;
    switch (role) {
    case NameRole:
        parameter.name = value.toString();
        break;
    case TypeRole:
        // An index outside the list falls back to the present type, so -1 from a control with
        // nothing selected changes nothing. A value that is no number converts to 0 and so picks
        // the first type.
        parameter.type = CustomToolSpec::allParamTypes().value(value.toInt(), parameter.type);
        break;
    case DescriptionRole:
        parameter.description = value.toString();
        break;
    case RequiredRole:
        parameter.required = value.toBool();
        break;
    default:
        return false;
    }
    // Writing the value already held succeeds but emits nothing, so a view that writes back what
    // it was just shown sets off no round of signals.
    if (parameter == before)
        return true;
    Q_EMIT dataChanged(index, index, {role});
    Q_EMIT edited();
    return true;
}

Qt::ItemFlags CustomToolParameterModel::flags(const QModelIndex &index) const
{
    const Qt::ItemFlags flags = QAbstractListModel::flags(index);
    return index.isValid() ? flags | Qt::ItemIsEditable : flags;
}

QHash<int, QByteArray> CustomToolParameterModel::roleNames() const
{
    return {{IdRole, "parameterId"},
            {NameRole, "name"},
            {TypeRole, "type"},
            {DescriptionRole, "description"},
            {RequiredRole, "required"}};
}

void CustomToolParameterModel::add()
{
    const int row = int(m_parameters.size());
    beginInsertRows(QModelIndex(), row, row);
    m_parameters.append(CustomToolSpec::Parameter{});
    endInsertRows();
    Q_EMIT countChanged();
}

void CustomToolParameterModel::remove(const QString &id)
{
    const QUuid uuid(id);
    // The matches need not be adjacent, which a single beginRemoveRows() range could not describe,
    // so the whole model is reset, even when nothing matches.
    beginResetModel();
    const qsizetype removed = m_parameters.removeIf([&](const CustomToolSpec::Parameter &p) { return p.id == uuid; });
    endResetModel();
    if (removed > 0)
        Q_EMIT countChanged();
}
