#pragma once

#include <QString>
#include <QUrl>

// What the desktop does with a file or a link: open it in its application, show it in the file
// manager, and whether an application handles a URL scheme. Tests put a recorder in its place.
class DesktopLauncher {
public:
    virtual ~DesktopLauncher() = default;

    virtual void openUrl(const QUrl &url) = 0;
    // The file selected in a file manager window; where none answers on the session bus, its folder.
    virtual void showInFolder(const QString &path) = 0;
    // Whether an application is registered for links of `scheme`. May wait for a helper; call it
    // off the GUI thread.
    virtual bool handlesScheme(const QString &scheme) const = 0;

    // "Open" on a cited file: the file itself, but the folder that holds it for a program, a
    // script or a launcher, which opening would run.
    static QUrl openTarget(const QString &path);

    // The process's launcher: the desktop's own, unless a test set another.
    static DesktopLauncher &instance();
    static void setInstance(DesktopLauncher *launcher);
};
