#pragma once

#include "skill.h"

#include <QList>
#include <QObject>
#include <QString>
#include <QStringList>

#include <optional>

class UserDefaults;

// The folders skills live in (kept under "skillFolders"), the skills read from them, and the one
// skill that is active. Skills are read only by reload(): at creation and after every change of
// the folder list; the folders are not watched. Used on the GUI thread; reading is synchronous.
class SkillStore : public QObject {
    Q_OBJECT
    Q_PROPERTY(QStringList folders READ folders NOTIFY foldersChanged)

public:
    static const QString storageKey;  // "skillFolders"

    // Reads the folder list from `defaults` (which must outlive the store) and reloads.
    explicit SkillStore(UserDefaults &defaults, QObject *parent = nullptr);
    explicit SkillStore(QObject *parent = nullptr);

    // The folder offered as a default in the settings: "~/.claude/skills", never required.
    static QString claudeCodeSkillsFolder();

    QStringList folders() const
    {
        return m_folders;
    }
    // Stores the list, then reloads.
    void setFolders(const QStringList &folders);
    // Sorted by lower-cased name; equal names keep folder order, then listing order.
    QList<Skill> skills() const
    {
        return m_skills;
    }
    // A copy, not a reference into skills(): reloading leaves it as it is.
    std::optional<Skill> activeSkill() const
    {
        return m_activeSkill;
    }
    void setActiveSkill(const std::optional<Skill> &skill);

    void reload();
    // Trims the path; an empty or already listed path changes nothing.
    Q_INVOKABLE void addFolder(const QString &path);
    // Removes every entry equal to `path`; stores and reloads even when none was.
    Q_INVOKABLE void removeFolder(const QString &path);

    // The skills of one folder, one level deep, in listing order: subfolders holding "SKILL.md"
    // and "*.md" files. A folder that cannot be listed has none.
    static QList<Skill> scanFolder(const QString &path);
    // nullopt when the file cannot be read, is not UTF-8, or has no instructions.
    static std::optional<Skill> parseSkill(const QString &filePath, const QString &defaultName, const QString &folder);

Q_SIGNALS:
    void foldersChanged();
    void skillsChanged();
    void activeSkillChanged();

private:
    UserDefaults &m_defaults;
    QStringList m_folders;
    QList<Skill> m_skills;
    std::optional<Skill> m_activeSkill;
};
