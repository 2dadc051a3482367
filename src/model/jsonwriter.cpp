#include "jsonwriter.h"

#include "apppaths.h"
#include "logging.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSaveFile>

namespace JsonWriter {

bool writeFileNow(const QString &path, const QByteArray &bytes)
{
    QDir().mkpath(QFileInfo(path).absolutePath());
    QSaveFile file(path);
    if (!file.open(QIODevice::WriteOnly) || file.write(bytes) != bytes.size() || !file.commit()) {
        qCWarning(apiLogger) << "could not write" << QFileInfo(path).fileName() << file.errorString();
        return false;
    }
    return true;
}

}  // namespace JsonWriter

void deleteThreadFile(const QUuid &id)
{
    const QString path = AppPaths::threadFile(id);
    storageQueue().submit([path] { QFile::remove(path); });
}
