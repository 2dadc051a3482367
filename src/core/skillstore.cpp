/*
 * Turns folders of Markdown files into a sorted list of skills and remembers which one is active.
 * Changes to the folder list go through setFolders(), which stores it and calls reload(). That has
 * scanFolder() list each folder and parseSkill() read each candidate, then replaces m_skills as a
 * whole. The active skill is held apart from that list.
 */
#include "skillstore.h"

#include "unicodespace.h"
#include "userdefaults.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QStringDecoder>

#include <algorithm>

const QString SkillStore::storageKey = QStringLiteral("skillFolders");

namespace {

const QString kFence = QStringLiteral("---");

// Strips quotes of both kinds from the two ends without pairing them, so "'Plan'" gives Plan and a
// quote inside the text stays. Text made of quotes alone becomes empty, and parseSkill() then
// keeps the default name.
QString withoutQuotes(const QString &text)
{
    const auto isQuote = [](QChar c) { return c == QLatin1Char('"') || c == QLatin1Char('\''); };
    qsizetype begin = 0;
    qsizetype end = text.size();
    while (begin < end && isQuote(text.at(begin)))
        ++begin;
    while (end > begin && isQuote(text.at(end - 1)))
        --end;
    return text.mid(begin, end - begin);
}

}  // namespace

SkillStore::SkillStore(QObject *parent) : SkillStore(UserDefaults::standard(), parent) {}

SkillStore::SkillStore(UserDefaults &defaults, QObject *parent) : QObject(parent), m_defaults(defaults)
{
    // Read straight into the member, because setFolders() would write the list back. A missing key
    // gives an empty list.
    m_folders = m_defaults.stringList(storageKey).value_or(QStringList());
    reload();
}

QString SkillStore::claudeCodeSkillsFolder()
{
    static const QString path = QDir::homePath() + QStringLiteral("/.claude/skills");
    return path;
}

// Stores before it signals. Directly connected handlers of foldersChanged() still see the old
// skills(), as reload() runs after them and sends its own signal.
void SkillStore::setFolders(const QStringList &folders)
{
    m_folders = folders;
    m_defaults.setStringList(storageKey, m_folders);
    Q_EMIT foldersChanged();
    reload();
}

void SkillStore::setActiveSkill(const std::optional<Skill> &skill)
{
    // The comparison includes the id, so the same skill taken from a later reading counts as a
    // change and is signalled.
    if (m_activeSkill == skill)
        return;
    m_activeSkill = skill;
    Q_EMIT activeSkillChanged();
}

void SkillStore::reload()
{
    QList<Skill> found;
    for (const QString &folder : std::as_const(m_folders))
        found.append(scanFolder(folder));
    // Plain UTF-16 order of the lower-cased names, not the locale's.
    std::stable_sort(found.begin(), found.end(),
                     [](const Skill &a, const Skill &b) { return a.name.toLower() < b.name.toLower(); });
    m_skills = found;
    Q_EMIT skillsChanged();
}

void SkillStore::addFolder(const QString &path)
{
    const QString trimmed = path.trimmed();
    if (trimmed.isEmpty() || m_folders.contains(trimmed))
        return;
    setFolders(m_folders + QStringList{trimmed});
}

void SkillStore::removeFolder(const QString &path)
{
    QStringList folders = m_folders;
    folders.removeAll(path);
    setFolders(folders);
}

QList<Skill> SkillStore::scanFolder(const QString &path)
{
    const QDir dir(path);
    // QDir takes an empty path as the working directory, so that case must be turned away before
    // listing.
    if (path.isEmpty() || !dir.exists())
        return {};
    // Without QDir::Hidden: dot files and folders are skipped.
    const QFileInfoList entries = dir.entryInfoList(QDir::AllEntries | QDir::NoDotAndDotDot, QDir::Name);
    QList<Skill> skills;
    for (const QFileInfo &entry : entries) {
        std::optional<Skill> skill;
        // A subfolder without a readable SKILL.md gives nullopt and is passed over. A file's
        // default name loses its last three characters whatever their case: Review.MD becomes
        // Review.
        if (entry.isDir())
            skill = parseSkill(entry.filePath() + QStringLiteral("/SKILL.md"), entry.fileName(), path);
        else if (entry.suffix().toLower() == QLatin1String("md"))
            skill = parseSkill(entry.filePath(), entry.fileName().chopped(3), path);
        if (skill)
            skills.append(*skill);
    }
    return skills;
}

std::optional<Skill> SkillStore::parseSkill(const QString &filePath, const QString &defaultName, const QString &folder)
{
    QFile file(filePath);
    if (!file.open(QIODevice::ReadOnly))
        return std::nullopt;
    const QByteArray bytes = file.readAll();
    QStringDecoder decoder(QStringDecoder::Utf8);
    QString text = decoder(bytes);
    // The decoder knows of errors only once the conversion above has run, so hasError() has to be
    // asked after text is built.
    if (decoder.hasError() || text.isEmpty())
        return std::nullopt;
    // A file with CR LF line ends reads exactly like its LF twin.
    text.replace(QStringLiteral("\r\n"), QStringLiteral("\n"));

    Skill skill;
    skill.name = defaultName;
    skill.content = text;
    if (text.startsWith(kFence)) {
        const QStringList lines = text.split(QLatin1Char('\n'));
        qsizetype closing = -1;
        for (qsizetype i = 1; i < lines.size(); ++i) {
            if (UnicodeSpace::trimmed(lines.at(i)) == kFence) {
                closing = i;
                break;
            }
        }
        // closing is still -1 when no second fence was found; the whole text, first fence
        // included, then remains the content under the default name.
        if (closing > 0) {
            // For the four lines ---, name: Plan, --- and Body, closing is 2, so the content
            // starts at index 3 and is Body.
            skill.content = lines.mid(closing + 1).join(QLatin1Char('\n')).trimmed();
            for (qsizetype i = 1; i < closing; ++i) {
                const QString &line = lines.at(i);
                if (line.startsWith(QLatin1String("name:"))) {
                    const QString name = withoutQuotes(UnicodeSpace::trimmed(line.mid(5)));
                    if (!name.isEmpty())
                        skill.name = name;
                } else if (line.startsWith(QLatin1String("description:"))) {
                    const QString value = UnicodeSpace::trimmed(line.mid(12));
                    // ">" and "|" open a block: its first indented line is taken below.
                    if (!value.isEmpty() && value != QLatin1String(">") && value != QLatin1String("|"))
                        skill.description = value;
                } else if (skill.description.isEmpty()
                           && (line.startsWith(QLatin1String("  ")) || line.startsWith(QLatin1Char('\t')))) {
                    // Once this has filled the description, later indented lines are skipped; a
                    // blank one leaves it empty, so the next is tried.
                    skill.description = UnicodeSpace::trimmed(line);
                }
            }
        }
    }
    if (skill.content.isEmpty())
        return std::nullopt;
    skill.id = QUuid::createUuid();
    skill.sourceFolder = folder;
    return skill;
}
