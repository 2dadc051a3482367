#pragma once

#include "skillstore.h"

#include <QCoroTask>
#include <QObject>
#include <QString>
#include <QStringList>
#include <QVariantList>
#include <QtQmlIntegration>

#include <functional>
#include <optional>

// What the Skills page shows of the skill store: the folders scanned for skills, the skills found
// in them, and the ways to add a folder (the Claude Code folder in one click, or any folder through
// the desktop's open dialog) or remove one. It owns no data: the store keeps the list and rescans.
class SkillsSettingsModel : public QObject {
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("Made by the settings environment")
    // One map per folder, in the store's order: "path" as stored and "shown" with the home folder
    // written "~".
    Q_PROPERTY(QVariantList folders READ folders NOTIFY foldersChanged)
    Q_PROPERTY(bool hasClaudeCodeFolder READ hasClaudeCodeFolder NOTIFY foldersChanged)
    // One map per skill, in the store's order: "id", "name" and "description".
    Q_PROPERTY(QVariantList skills READ skills NOTIFY skillsChanged)
    // "Discovered Skills (N)".
    Q_PROPERTY(QString skillsHeader READ skillsHeader NOTIFY skillsChanged)

public:
    // Asks the user for one folder; its path, or none when cancelled.
    using FolderPick = std::function<QCoro::Task<std::optional<QString>>()>;

    // `store` must outlive the model. Without `pick` no folder can be chosen.
    explicit SkillsSettingsModel(SkillStore &store, FolderPick pick = {}, QObject *parent = nullptr);

    QVariantList folders() const;
    bool hasClaudeCodeFolder() const;
    QVariantList skills() const;
    QString skillsHeader() const;

    // `path` with the home folder written "~", where it leads the path as a whole component.
    static QString abbreviatedHome(const QString &path, const QString &home);

    Q_INVOKABLE void addClaudeCodeFolder();
    Q_INVOKABLE void removeFolder(const QString &path);
    // The open dialog for one folder; the chosen one is added. Ignored while a dialog is open.
    Q_INVOKABLE void pickFolder();
    // Reads every folder again, so a skill file edited meanwhile shows as it is now.
    Q_INVOKABLE void reload();

Q_SIGNALS:
    void foldersChanged();
    void skillsChanged();

private:
    QCoro::Task<> runPick();

    SkillStore &m_store;
    FolderPick m_pick;
    bool m_picking = false;
};
