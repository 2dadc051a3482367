#pragma once

#include "slashcommand.h"

#include <QAbstractListModel>
#include <QList>
#include <QSet>
#include <QString>

class CommandBarViewModel;
class SkillStore;

// The slash-command palette's rows: the commands for the skills and the enabled connectors,
// filtered by the query. The palette shows nothing when `count` is 0.
class SlashCommandListModel : public QAbstractListModel {
    Q_OBJECT
    Q_PROPERTY(QString query READ query WRITE setQuery NOTIFY queryChanged)
    Q_PROPERTY(int count READ count NOTIFY countChanged)

public:
    enum Role {
        IdRole = Qt::UserRole + 1,
        TriggerRole,
        IconRole,
        TitleRole,
        SubtitleRole,
        UsageRole,
        IsSkillRole,
        PlatformHintRole,  // the raw value, or an empty text
        SubmitsImmediatelyRole,
    };
    Q_ENUM(Role)

    explicit SlashCommandListModel(QObject *parent = nullptr);

    QString query() const
    {
        return m_query;
    }
    void setQuery(const QString &query);
    void setSkills(const QList<Skill> &skills);
    void setEnabledPlatforms(const QSet<SlashCommand::PlatformHint> &platforms);
    // Keeps the query, the skills and the connectors in step with the input: every change of
    // the input text reads them all again. Both must outlive the model.
    void follow(CommandBarViewModel &viewModel, SkillStore &skills);

    int count() const
    {
        return int(m_rows.size());
    }
    const QList<SlashCommand> &rows() const
    {
        return m_rows;
    }
    // The row's usage text; empty for a row that does not exist.
    Q_INVOKABLE QString usage(int row) const;

    int rowCount(const QModelIndex &parent = QModelIndex()) const override;
    QVariant data(const QModelIndex &index, int role = Qt::DisplayRole) const override;
    QHash<int, QByteArray> roleNames() const override;

Q_SIGNALS:
    void queryChanged();
    void countChanged();

private:
    void refilter();

    QString m_query;
    QList<Skill> m_skills;
    QSet<SlashCommand::PlatformHint> m_platforms;
    QList<SlashCommand> m_rows;
};
