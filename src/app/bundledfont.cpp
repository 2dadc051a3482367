/*
 * Looks for the file before registering it, so that the log tells a missing font from one that Qt
 * cannot load.
 */
#include "bundledfont.h"

#include "logging.h"

#include <QFile>
#include <QFontDatabase>
#include <QStringList>

QString registerBundledFont(const QString &folder)
{
    static const char resourceName[] = "InstrumentSerif-Regular";
    const QString path = folder + QLatin1Char('/') + QLatin1String(resourceName) + QStringLiteral(".ttf");
    if (!QFile::exists(path)) {
        qCCritical(apiLogger, "Bundled font %s.ttf not found", resourceName);
        return {};
    }
    const int id = QFontDatabase::addApplicationFont(path);
    // A failed registration gives -1; the empty list then sends it down the same path as a file
    // without families.
    const QStringList families = id < 0 ? QStringList() : QFontDatabase::applicationFontFamilies(id);
    if (families.isEmpty()) {
        qCCritical(apiLogger, "Failed to register font %s: %s", resourceName, "the file is not a font Qt can load");
        return {};
    }
    return families.first();
}
