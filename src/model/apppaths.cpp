#include "apppaths.h"

#include <QDir>
#include <QFile>
#include <QStandardPaths>
#include <QUuid>

namespace {

bool makeFolder(const QString &path)
{
    return QDir().mkpath(path);
}

QString computeRoot()
{
    const QString base = QStandardPaths::writableLocation(QStandardPaths::GenericDataLocation);
    if (base.isEmpty())
        qFatal("No per-user data folder: nothing can be stored");
    const QString root = base + QStringLiteral("/Velnora");
    const bool existed = QDir(root).exists();
    makeFolder(root);
    if (!existed) {
        QFile::setPermissions(root, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
    }
    return root;
}

}  // namespace

namespace AppPaths {

QString root()
{
    static const QString path = computeRoot();
    return path;
}

QString subdirectory(const QString &name)
{
    const QString path = root() + QLatin1Char('/') + name;
    makeFolder(path);
    return path;
}

QString threads()
{
    static const QString path = subdirectory(QStringLiteral("threads"));
    return path;
}

QString attachments()
{
    static const QString path = subdirectory(QStringLiteral("attachments"));
    return path;
}

QString companySkills()
{
    static const QString path = subdirectory(QStringLiteral("company-skills"));
    return path;
}

QString memoriesFile()
{
    return root() + QStringLiteral("/memories.json");
}

QString customToolsFile()
{
    return root() + QStringLiteral("/custom_tools.json");
}

QString threadIndexFile()
{
    return threads() + QStringLiteral("/index.json");
}

QString threadFile(const QUuid &id)
{
    return threads() + QLatin1Char('/') + id.toString(QUuid::WithoutBraces).toUpper() + QStringLiteral(".json");
}

}  // namespace AppPaths
