#pragma once

#include <QDBusConnection>
#include <QString>
#include <QUrl>
#include <functional>

// Shows a file selected in the desktop's file manager through org.freedesktop.FileManager1 on a
// bus; where no file manager answers there, `openFolder` gets the folder that holds the file.
class FileManagerReveal {
public:
    using OpenFolder = std::function<void(const QUrl &folder)>;

    FileManagerReveal(QDBusConnection bus, OpenFolder openFolder);

    void show(const QString &path) const;

private:
    QDBusConnection m_bus;
    OpenFolder m_openFolder;
};
