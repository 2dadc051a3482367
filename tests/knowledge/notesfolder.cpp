/*
 * Builds the files a test reads inside a temporary folder that is deleted with the object.
 * Relative names are resolved through path(), and the methods that create files or links make the
 * parent folders first. A failed write, resize, link or time change ends the process through
 * qFatal.
 */
#include "notesfolder.h"

#include "knowledgebase.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QFont>
#include <QPainter>
#include <QPdfWriter>
#include <QtTest>
#include <fcntl.h>
#include <sys/stat.h>

NotesFolder::NotesFolder()
{
    if (!m_dir.isValid())
        qFatal("no temporary folder");
}

QString NotesFolder::path(const QString &relative) const
{
    return m_dir.filePath(relative);
}

void NotesFolder::write(const QString &relative, const QByteArray &bytes) const
{
    QDir().mkpath(QFileInfo(path(relative)).absolutePath());
    QFile file(path(relative));
    if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate) || file.write(bytes) != bytes.size())
        qFatal("cannot write %s", qPrintable(relative));
}

void NotesFolder::writeSparse(const QString &relative, qint64 size) const
{
    // The one byte creates the file and its folders; growing it then leaves the rest to read as
    // zeros.
    write(relative, QByteArray("x"));
    if (!QFile::resize(path(relative), size))
        qFatal("cannot resize %s", qPrintable(relative));
}

void NotesFolder::writePdf(const QString &relative, const QList<QStringList> &pages, const QString &title) const
{
    QDir().mkpath(QFileInfo(path(relative)).absolutePath());
    QPdfWriter writer(path(relative));
    writer.setTitle(title);
    writer.setPageSize(QPageSize(QPageSize::A4));
    // Declared after the writer so that it is destroyed first, which finishes the document while
    // the writer still exists.
    QPainter painter(&writer);
    // Small enough for 100 lines a page.
    painter.setFont(QFont(QStringLiteral("DejaVu Sans"), 5));
    // Line j is drawn at j + 2 line heights out of 110, so the hundredth line lands at 101, still
    // on the page.
    const int lineHeight = writer.height() / 110;
    for (qsizetype i = 0; i < pages.size(); ++i) {
        // The writer starts on its first page, so 12 entries need 11 new pages.
        if (i > 0)
            writer.newPage();
        for (qsizetype j = 0; j < pages[i].size(); ++j)
            painter.drawText(QPointF(300, lineHeight * (j + 2)), pages[i][j]);
    }
}

void NotesFolder::link(const QString &relative, const QString &target) const
{
    QDir().mkpath(QFileInfo(path(relative)).absolutePath());
    // Does not replace an existing file. A relative target would resolve from the link's own
    // folder, so pass an absolute one.
    if (!QFile::link(target, path(relative)))
        qFatal("cannot link %s", qPrintable(relative));
}

void NotesFolder::remove(const QString &relative) const
{
    QFile::remove(path(relative));
}

void NotesFolder::setModified(const QString &relative, qint64 seconds, long nanoseconds) const
{
    // Access time comes first, then modification time; both get the same value.
    const struct timespec times[2] = {{seconds, nanoseconds}, {seconds, nanoseconds}};
    if (utimensat(AT_FDCWD, QFile::encodeName(path(relative)).constData(), times, 0) != 0)
        qFatal("cannot set the time of %s", qPrintable(relative));
}

KnowledgeBase NotesFolder::base(const QUuid &id) const
{
    KnowledgeBase base;
    base.id = id;
    base.name = QStringLiteral("Notes");
    base.rootURL = root();
    return base;
}
