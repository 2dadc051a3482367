#pragma once

#include <QByteArray>
#include <QString>
#include <QStringList>
#include <QTemporaryDir>
#include <QUuid>

struct KnowledgeBase;

// A temporary folder of notes for the index to read.
class NotesFolder {
public:
    NotesFolder();

    QString root() const
    {
        return m_dir.path();
    }
    QString path(const QString &relative) const;
    // A base named "Notes" over this folder.
    KnowledgeBase base(const QUuid &id) const;

    // Writes the file, with its folders.
    void write(const QString &relative, const QByteArray &bytes) const;
    // A file of `size` bytes that takes no room on disk.
    void writeSparse(const QString &relative, qint64 size) const;
    // A PDF with one page per entry, each page's lines drawn one below the other.
    void writePdf(const QString &relative, const QList<QStringList> &pages, const QString &title = {}) const;
    void link(const QString &relative, const QString &target) const;
    void remove(const QString &relative) const;
    // Sets the modification time to the nanosecond.
    void setModified(const QString &relative, qint64 seconds, long nanoseconds) const;

private:
    QTemporaryDir m_dir;
};
