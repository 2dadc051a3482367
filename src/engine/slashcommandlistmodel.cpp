/*
 * Offers the filtered command palette to a view as a flat list model. The rows are derived from
 * three inputs, the query, the skills and the enabled platforms, and whatever changes an input
 * must call refilter() afterwards to rebuild them. The inputs arrive through the setters or, after
 * follow(), from the view model and the skill store.
 */
#include "slashcommandlistmodel.h"

#include "commandbarviewmodel.h"
#include "skillstore.h"

SlashCommandListModel::SlashCommandListModel(QObject *parent) : QAbstractListModel(parent)
{
    // With no skills or connectors set yet, this fills in the nine built-in commands that need no
    // connector.
    refilter();
}

// An unchanged query returns early, without signals or a reset. Handlers of queryChanged run
// before the rows are rebuilt.
void SlashCommandListModel::setQuery(const QString &query)
{
    if (m_query == query)
        return;
    m_query = query;
    Q_EMIT queryChanged();
    refilter();
}

void SlashCommandListModel::setSkills(const QList<Skill> &skills)
{
    m_skills = skills;
    refilter();
}

void SlashCommandListModel::setEnabledPlatforms(const QSet<SlashCommand::PlatformHint> &platforms)
{
    m_platforms = platforms;
    refilter();
}

void SlashCommandListModel::follow(CommandBarViewModel &viewModel, SkillStore &skills)
{
    // Writes the members directly instead of calling the setters, so one update causes a single
    // model reset.
    const auto update = [this, &viewModel, &skills] {
        m_skills = skills.skills();
        m_platforms = viewModel.enabledPlatforms();
        if (m_query != viewModel.slashQuery()) {
            m_query = viewModel.slashQuery();
            Q_EMIT queryChanged();
        }
        refilter();
    };
    // Passing this as the context ends both connections when the model is destroyed. Each call of
    // follow() adds another pair.
    connect(&viewModel, &CommandBarViewModel::inputTextChanged, this, update);
    connect(&skills, &SkillStore::skillsChanged, this, update);
    update();
}

void SlashCommandListModel::refilter()
{
    // Taken before the rows are replaced, so countChanged is emitted only when the number differs;
    // the reset itself tells views about changed contents.
    const int before = count();
    beginResetModel();
    m_rows = SlashCommand::filtered(SlashCommand::commands(m_skills, m_platforms), m_query);
    endResetModel();
    if (count() != before)
        Q_EMIT countChanged();
}

QString SlashCommandListModel::usage(int row) const
{
    return row >= 0 && row < count() ? m_rows.at(row).usage : QString();
}

int SlashCommandListModel::rowCount(const QModelIndex &parent) const
{
    return parent.isValid() ? 0 : count();
}

QVariant SlashCommandListModel::data(const QModelIndex &index, int role) const
{
    // Also turns away indexes of another model or beyond the last row, which keeps the at() below
    // in range.
    if (!checkIndex(index, CheckIndexOption::IndexIsValid | CheckIndexOption::ParentIsInvalid))
        return {};
    const SlashCommand &command = m_rows.at(index.row());
    switch (role) {
    case IdRole:
        return command.id;
    case TriggerRole:
        return command.trigger;
    case IconRole:
        return command.icon;
    case Qt::DisplayRole:
    case TitleRole:
        return command.title;
    case SubtitleRole:
        return command.subtitle;
    case UsageRole:
        return command.usage;
    case IsSkillRole:
        return command.isSkill;
    case PlatformHintRole:
        return command.platformHint ? SlashCommand::rawValue(*command.platformHint) : QString();
    case SubmitsImmediatelyRole:
        return command.submitsImmediately();
    default:
        return {};
    }
}

QHash<int, QByteArray> SlashCommandListModel::roleNames() const
{
    return {
        {IdRole, "commandId"},    {TriggerRole, "trigger"},           {IconRole, "icon"},
        {TitleRole, "title"},     {SubtitleRole, "subtitle"},         {UsageRole, "usage"},
        {IsSkillRole, "isSkill"}, {PlatformHintRole, "platformHint"}, {SubmitsImmediatelyRole, "submitsImmediately"},
    };
}
