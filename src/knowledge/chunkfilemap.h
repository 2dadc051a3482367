#pragma once

#include <QByteArray>
#include <QHash>
#include <QList>
#include <QSet>
#include <QString>
#include <map>
#include <vector>

// Which file each chunk row of the full-text table belongs to, by row id, so that a search kept
// to some files can pass over the rows of all others without reading them. The chunks of a file
// are written one after another and take consecutive row ids, so a file is a run or two of ids.
class ChunkFileMap {
public:
    // Rows `first` to `last` belong to this file.
    void add(const QString &source, const QString &path, qint64 first, qint64 last);
    void removeFile(const QString &source, const QString &path);
    void removeSource(const QString &source);

    // Marks the files of `sources` whose folded path holds `foldedFilter`; false when there is none.
    bool select(const QSet<QString> &sources, const QByteArray &foldedFilter);
    // Whether the row belongs to a file of the last selection.
    bool isSelected(qint64 rowid) const;

private:
    struct File {
        QString source;
        QString path;
        QByteArray foldedPath;
        QList<qint64> runs;  // the first row id of each run
    };
    struct Run {
        qint64 last;
        int file;
    };

    int fileId(const QString &source, const QString &path);

    std::vector<File> m_files;
    QHash<QString, int> m_ids;  // by source, a NUL and the path
    std::map<qint64, Run> m_runs;  // by first row id
    std::vector<bool> m_selected;  // by file id
};
