/*
 * Writes, sets aside and deletes stored files. The write and rename functions do their work on the
 * calling thread; moveAsideAsync() and deleteThreadFile() wrap theirs in jobs for the storage
 * queue. Failures are logged by file name, without the folder.
 */
#include "jsonwriter.h"

#include "apppaths.h"
#include "logging.h"

#include <QDateTime>
#include <QFile>
#include <QFileInfo>
#include <QSaveFile>

namespace JsonWriter {

bool writeFileNow(const QString &path, const QByteArray &bytes)
{
    return !writeFileFailure(path, bytes);
}

std::optional<QString> writeFileFailure(const QString &path, const QByteArray &bytes)
{
    AppPaths::ensureFolder(QFileInfo(path).absolutePath());
    QSaveFile file(path);
    // QSaveFile writes to a temporary file that replaces the target only in commit(). A failed
    // open, short write or failed commit therefore leaves the old contents in place.
    if (!file.open(QIODevice::WriteOnly) || file.write(bytes) != bytes.size() || !file.commit()) {
        qCWarning(apiLogger) << "could not write" << QFileInfo(path).fileName() << file.errorString();
        return file.errorString();
    }
    return std::nullopt;
}

QString moveAside(const QString &path)
{
    if (!QFileInfo::exists(path))
        return {};
    const QString stamp = QDateTime::currentDateTimeUtc().toString(QStringLiteral("yyyyMMdd'T'HHmmss'Z'"));
    const QString base = path + QStringLiteral(".unreadable-") + stamp;
    QString target = base;
    // If two files are set aside within one second, the second name gets "-2", the next "-3".
    for (int n = 2; QFileInfo::exists(target); ++n)
        target = base + QLatin1Char('-') + QString::number(n);
    if (!QFile::rename(path, target)) {
        qCWarning(apiLogger) << "could not set aside" << QFileInfo(path).fileName();
        return {};
    }
    qCInfo(apiLogger) << "set aside unreadable" << QFileInfo(path).fileName() << "as" << QFileInfo(target).fileName();
    return target;
}

void moveAsideAsync(const QString &path, std::function<bool(const QByteArray &)> readable)
{
    storageQueue().submit([path, readable = std::move(readable)] {
        if (!QFileInfo::exists(path))
            return;
        QFile file(path);
        const bool opened = file.open(QIODevice::ReadOnly);
        const QByteArray bytes = opened ? file.readAll() : QByteArray();
        // Closed before the rename, since Windows refuses to rename a file that is open.
        file.close();
        // An earlier job may have replaced the file by now, so the decision rests on the bytes
        // just read.
        if (!opened || !readable(bytes))
            moveAside(path);
    });
}

}  // namespace JsonWriter

void deleteThreadFile(const QUuid &id)
{
    const QString path = AppPaths::threadFile(id);
    storageQueue().submit([path] { QFile::remove(path); });
}
