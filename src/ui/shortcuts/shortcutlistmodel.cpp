/*
 * Shows one section's lines to QML. The lines are fixed at construction, and the key text and
 * problem of a named one are not kept but asked of the guide on each read, so a change in the
 * guide needs no more than a dataChanged for those two roles.
 */
#include "shortcutlistmodel.h"

#include "shortcutguide.h"

ShortcutListModel::ShortcutListModel(QList<Line> lines, ShortcutGuide &guide, QObject *parent)
    : QAbstractListModel(parent), m_lines(std::move(lines)), m_guide(guide)
{
    connect(&m_guide, &ShortcutGuide::changed, this, &ShortcutListModel::refresh);
}

int ShortcutListModel::rowCount(const QModelIndex &parent) const
{
    return parent.isValid() ? 0 : int(m_lines.size());
}

QVariant ShortcutListModel::data(const QModelIndex &index, int role) const
{
    if (!index.isValid() || index.row() >= m_lines.size())
        return {};
    const Line &line = m_lines.at(index.row());
    switch (role) {
    case LabelRole:
        return line.label;
    case NameRole:
        return line.name;
    case KeysRole:
        // An empty name marks a fixed line, which the guide is not asked about.
        return line.name.isEmpty() ? line.fixedKeys : m_guide.keysOf(line.name);
    case ProblemRole:
        return line.name.isEmpty() ? QString() : m_guide.problemOf(line.name);
    case GuideRole:
        return QVariant::fromValue(&m_guide);
    default:
        return {};
    }
}

QHash<int, QByteArray> ShortcutListModel::roleNames() const
{
    return {
        {LabelRole, "label"}, {NameRole, "name"}, {KeysRole, "keys"}, {ProblemRole, "problem"}, {GuideRole, "guide"}};
}

void ShortcutListModel::refresh()
{
    // An empty list has no last row to name in the signal.
    if (!m_lines.isEmpty())
        Q_EMIT dataChanged(index(0), index(int(m_lines.size()) - 1), {KeysRole, ProblemRole});
}
