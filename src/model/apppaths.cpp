#include "apppaths.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QStandardPaths>
#include <QUuid>

namespace {

constexpr QFile::Permissions ownerOnly = QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner;

// The data folder holds chats and attachments: made readable by its owner alone whenever it
// has to be made, at start or after it was removed while the program ran.
void makeRoot(const QString &root)
{
    if (QFileInfo(root).isDir())
        return;
    QDir().mkpath(QFileInfo(root).absolutePath());
    QDir().mkdir(root, ownerOnly);
}

QString computeRoot()
{
    const QString base = QStandardPaths::writableLocation(QStandardPaths::GenericDataLocation);
    if (base.isEmpty())
        qFatal("No per-user data folder: nothing can be stored");
    const QString root = QDir::cleanPath(base + QStringLiteral("/Velnora"));
    makeRoot(root);
    return root;
}

// The paths are made once and never destroyed: the storage worker still reads them while the
// process exits, after function statics made later than the worker's queue are gone.
const QString &kept(QString path)
{
    return *new QString(std::move(path));
}

}  // namespace

namespace AppPaths {

QString root()
{
    static const QString &path = kept(computeRoot());
    return path;
}

bool ensureFolder(const QString &path)
{
    const QString clean = QDir::cleanPath(QFileInfo(path).absoluteFilePath());
    const QString &top = root();
    if (clean == top || clean.startsWith(top + QLatin1Char('/')))
        makeRoot(top);
    return QDir().mkpath(clean);
}

QString subdirectory(const QString &name)
{
    const QString path = root() + QLatin1Char('/') + name;
    ensureFolder(path);
    return path;
}

QString threads()
{
    static const QString &path = kept(subdirectory(QStringLiteral("threads")));
    return path;
}

QString attachments()
{
    static const QString &path = kept(subdirectory(QStringLiteral("attachments")));
    return path;
}

QString companySkills()
{
    static const QString &path = kept(subdirectory(QStringLiteral("company-skills")));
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
