/*
 * Presents the skill store's folders and skills as lists of maps built anew on each read, and
 * hands adding, removing and rescanning to the store. Nothing is cached here: the constructor
 * forwards the store's change signals, and these make QML read the properties again. Choosing a
 * folder is the asynchronous path, where pickFolder lets one dialog run at a time and runPick
 * awaits its answer.
 */
#include "skillssettingsmodel.h"

#include <QDir>
#include <QPointer>
#include <QVariantMap>

SkillsSettingsModel::SkillsSettingsModel(SkillStore &store, FolderPick pick, QObject *parent)
    : QObject(parent), m_store(store), m_pick(std::move(pick))
{
    connect(&store, &SkillStore::foldersChanged, this, &SkillsSettingsModel::foldersChanged);
    connect(&store, &SkillStore::skillsChanged, this, &SkillsSettingsModel::skillsChanged);
}

QString SkillsSettingsModel::abbreviatedHome(const QString &path, const QString &home)
{
    QString root = home;
    // Trailing slashes go first, so a home of "/home/u/" still turns "/home/u/skills" into
    // "~/skills".
    while (root.size() > 1 && root.endsWith(QLatin1Char('/')))
        root.chop(1);
    if (root.isEmpty() || root == QLatin1String("/"))
        return path;
    if (path == root)
        return QStringLiteral("~");
    // The slash check keeps "/home/u2/x" from passing as part of "/home/u". An equal path has
    // returned above, so a match is longer than the root and the index is in range.
    if (path.startsWith(root) && path.at(root.size()) == QLatin1Char('/'))
        return QLatin1Char('~') + path.mid(root.size());
    return path;
}

QVariantList SkillsSettingsModel::folders() const
{
    const QString home = QDir::homePath();
    QVariantList rows;
    for (const QString &folder : m_store.folders())
        rows << QVariantMap{{QStringLiteral("path"), folder}, {QStringLiteral("shown"), abbreviatedHome(folder, home)}};
    return rows;
}

bool SkillsSettingsModel::hasClaudeCodeFolder() const
{
    return m_store.folders().contains(SkillStore::claudeCodeSkillsFolder());
}

QVariantList SkillsSettingsModel::skills() const
{
    QVariantList rows;
    for (const Skill &skill : m_store.skills()) {
        rows << QVariantMap{{QStringLiteral("id"), skill.id.toString(QUuid::WithoutBraces)},
                            {QStringLiteral("name"), skill.name},
                            {QStringLiteral("description"), skill.description}};
    }
    return rows;
}

QString SkillsSettingsModel::skillsHeader() const
{
    return QStringLiteral("Discovered Skills (%1)").arg(m_store.skills().size());
}

void SkillsSettingsModel::addClaudeCodeFolder()
{
    m_store.addFolder(SkillStore::claudeCodeSkillsFolder());
}

void SkillsSettingsModel::removeFolder(const QString &path)
{
    m_store.removeFolder(path);
}

void SkillsSettingsModel::pickFolder()
{
    if (!m_pick || m_picking)
        return;
    runPick();
}

QCoro::Task<> SkillsSettingsModel::runPick()
{
    // The model can be destroyed while the dialog is open, so this guard is tested before a member
    // is touched again.
    const QPointer<SkillsSettingsModel> self(this);
    m_picking = true;
    const std::optional<QString> chosen = co_await m_pick();
    if (!self)
        co_return;
    m_picking = false;
    if (chosen && !chosen->isEmpty())
        m_store.addFolder(*chosen);
}

void SkillsSettingsModel::reload()
{
    m_store.reload();
}
