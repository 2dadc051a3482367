/*
 * Opens files and links through the desktop and decides when a file's folder should be opened in
 * its place. openTarget() only computes the URL and opens nothing. instance() hands out one
 * built-in launcher unless setInstance() has put another before it.
 */
#include "desktoplauncher.h"

#include "filemanagerreveal.h"

#include <QDBusConnection>
#include <QDesktopServices>
#include <QFileInfo>
#include <QMimeDatabase>
#include <QProcess>

namespace {

bool runsWhenOpened(const QFileInfo &file)
{
    // Folders come first, as their executable bit only means that they may be entered.
    if (file.isDir())
        return false;
    if (file.isExecutable() || file.suffix().compare(QStringLiteral("desktop"), Qt::CaseInsensitive) == 0)
        return true;
    static const QStringList launchers{QStringLiteral("application/x-desktop"),
                                       QStringLiteral("application/x-executable"),
                                       QStringLiteral("application/x-sharedlib"),
                                       QStringLiteral("application/x-shellscript"),
                                       QStringLiteral("application/vnd.microsoft.portable-executable"),
                                       QStringLiteral("application/x-ms-dos-executable")};
    const QMimeType type = QMimeDatabase().mimeTypeForFile(file);
    for (const QString &launcher : launchers) {
        // inherits() also matches types derived from a listed one.
        if (type.inherits(launcher))
            return true;
    }
    return false;
}

class SystemLauncher final : public DesktopLauncher {
public:
    void openUrl(const QUrl &url) override
    {
        QDesktopServices::openUrl(url);
    }

    void showInFolder(const QString &path) override
    {
        FileManagerReveal(QDBusConnection::sessionBus(), [](const QUrl &folder) {
            QDesktopServices::openUrl(folder);
        }).show(path);
    }

    bool handlesScheme(const QString &scheme) const override
    {
        QProcess query;
        query.start(QStringLiteral("xdg-mime"),
                    {QStringLiteral("query"), QStringLiteral("default"), QStringLiteral("x-scheme-handler/") + scheme});
        query.closeWriteChannel();
        // A helper still running after 3 seconds counts as no handler. It is killed and given up
        // to another second to end, so the QProcess is not destroyed while it runs.
        if (!query.waitForFinished(3000)) {
            query.kill();
            query.waitForFinished(1000);
            return false;
        }
        // A successful run that prints nothing means that no application is registered.
        return query.exitStatus() == QProcess::NormalExit && query.exitCode() == 0
            && !query.readAllStandardOutput().trimmed().isEmpty();
    }
};

DesktopLauncher *replacement = nullptr;

}  // namespace

QUrl DesktopLauncher::openTarget(const QString &path)
{
    const QFileInfo file(path);
    // An executable "/home/u/run.sh" gives "/home/u", while "/home/u/a.pdf" gives itself.
    if (runsWhenOpened(file))
        return QUrl::fromLocalFile(file.absolutePath());
    return QUrl::fromLocalFile(file.absoluteFilePath());
}

DesktopLauncher &DesktopLauncher::instance()
{
    static SystemLauncher system;
    return replacement ? *replacement : system;
}

// The launcher is not owned and must outlive its use; null brings the built-in one back.
void DesktopLauncher::setInstance(DesktopLauncher *launcher)
{
    replacement = launcher;
}
