#pragma once

#include <QString>
#include <QStringList>

// Counts the writes of files in one folder as atomic writes put them in place: each write of a
// stored file through the storage queue creates it or moves a new version over it. Linux inotify;
// the kernel keeps the events until they are read, so none is missed however fast they come.
class FileReplacements {
public:
    explicit FileReplacements(const QString &folder);
    ~FileReplacements();
    FileReplacements(const FileReplacements &) = delete;
    FileReplacements &operator=(const FileReplacements &) = delete;

    // How often `name` was put in place since the watch began.
    int count(const QString &name);

private:
    int m_fd;
    QStringList m_names;
};
