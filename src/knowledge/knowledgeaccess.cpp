#include "knowledgeaccess.h"

#include "knowledgeingestor.h"
#include "knowledgepath.h"

#include <QFile>
#include <QFileInfo>
#include <algorithm>

namespace {

const QLatin1StringView privateKeyPrefixes[] = {QLatin1StringView("id_rsa"), QLatin1StringView("id_dsa"),
                                                QLatin1StringView("id_ecdsa"), QLatin1StringView("id_ed25519")};
const QLatin1StringView secretSuffixes[]
    = {QLatin1StringView(".env"), QLatin1StringView(".pem"), QLatin1StringView(".key"), QLatin1StringView(".p12"),
       QLatin1StringView(".pfx")};
const QLatin1StringView secretNames[] = {QLatin1StringView(".env"), QLatin1StringView(".netrc"),
                                         QLatin1StringView(".pgpass"), QLatin1StringView("credentials")};

bool isKeyLabel(char c)
{
    return (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == ' ';
}

}  // namespace

namespace KnowledgeAccess {

bool isSecretName(QStringView name)
{
    const QString lower = name.toString().toLower();
    if (std::any_of(std::begin(secretNames), std::end(secretNames),
                    [&lower](QLatin1StringView secret) { return lower == secret; }))
        return true;
    if (std::any_of(std::begin(secretSuffixes), std::end(secretSuffixes),
                    [&lower](QLatin1StringView suffix) { return lower.endsWith(suffix); }))
        return true;
    if (lower.contains(QLatin1StringView(".key.")))
        return true;
    // "id_rsa", "id_rsa.old", "id_ed25519_work", but never the public half.
    return !lower.endsWith(QLatin1StringView(".pub"))
        && std::any_of(std::begin(privateKeyPrefixes), std::end(privateKeyPrefixes),
                       [&lower](QLatin1StringView prefix) { return lower.startsWith(prefix); });
}

bool allowsName(QStringView name, bool isFolder)
{
    if (name.startsWith(QLatin1Char('.')))
        return false;
    if (isFolder)
        return !KnowledgeIngestor::skippedFolders().contains(name.toString());
    return !isSecretName(name);
}

bool allowsPath(QStringView relative, bool isFolder)
{
    const QList<QStringView> components = relative.split(QLatin1Char('/'), Qt::SkipEmptyParts);
    for (qsizetype i = 0; i < components.size(); ++i) {
        if (!allowsName(components[i], isFolder || i + 1 < components.size()))
            return false;
    }
    return true;
}

bool holdsPrivateKey(QByteArrayView head)
{
    static constexpr QByteArrayView begin("-----BEGIN ");
    static constexpr QByteArrayView end("PRIVATE KEY-----");
    for (qsizetype at = head.indexOf(begin); at >= 0; at = head.indexOf(begin, at + 1)) {
        qsizetype label = at + begin.size();
        while (label < head.size() && isKeyLabel(head[label]) && !head.sliced(label).startsWith(end))
            ++label;
        if (head.sliced(label).startsWith(end))
            return true;
    }
    return false;
}

bool mayReachModel(const QString &root, const QString &relative)
{
    const QString folder = KnowledgePath::localRoot(root);
    const std::optional<QString> location = KnowledgePath::joined(folder, relative);
    QString target;
    if (!location || KnowledgePath::contain(folder, *location, &target) != KnowledgePath::Containment::Inside)
        return false;
    const QFileInfo info(target);
    const QString canonicalRoot = QFileInfo(folder).canonicalFilePath();
    const QString below = target == canonicalRoot
        ? QString()
        : target.sliced(canonicalRoot == QLatin1String("/") ? 1 : canonicalRoot.size() + 1);
    if (!allowsPath(relative, info.isDir()) || !allowsPath(below, info.isDir()))
        return false;
    if (!info.isFile())
        return true;
    QFile file(target);
    if (!file.open(QIODevice::ReadOnly))
        return false;
    return !holdsPrivateKey(file.read(keyProbeBytes));
}

bool listsEntry(const QString &root, const QFileInfo &entry)
{
    if (!allowsName(entry.fileName(), entry.isDir()))
        return false;
    if (!entry.isSymLink() && entry.isDir())
        return true;
    const QString canonicalRoot = QFileInfo(KnowledgePath::localRoot(root)).canonicalFilePath();
    const QString link = QFileInfo(entry.absolutePath()).canonicalFilePath() + QLatin1Char('/') + entry.fileName();
    if (canonicalRoot.isEmpty() || !KnowledgePath::isWithin(link, canonicalRoot) || link == canonicalRoot)
        return false;
    return mayReachModel(canonicalRoot,
                         link.sliced(canonicalRoot == QLatin1String("/") ? 1 : canonicalRoot.size() + 1));
}

}  // namespace KnowledgeAccess
