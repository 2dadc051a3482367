/*
 * Keeps runs of row ids in a map ordered by first row, each pointing to a file's index in m_files.
 * Removing a file clears its runs but keeps its entry, so ids already given out stay valid.
 * isSelected reads the marks that select made, so select must run again after a new file is added.
 */
#include "chunkfilemap.h"

#include "indextokenizer.h"

namespace {

QString keyOf(const QString &source, const QString &path)
{
    // The NUL keeps the pairs ("a", "bc") and ("ab", "c") apart.
    return source + QChar(u'\0') + path;
}

}  // namespace

int ChunkFileMap::fileId(const QString &source, const QString &path)
{
    const QString key = keyOf(source, path);
    const auto known = m_ids.constFind(key);
    if (known != m_ids.cend())
        return known.value();
    const int id = int(m_files.size());
    m_files.push_back({source, path, IndexTokenizer::foldUtf8(path.toUtf8()), {}});
    m_ids.insert(key, id);
    return id;
}

void ChunkFileMap::add(const QString &source, const QString &path, qint64 first, qint64 last)
{
    const int id = fileId(source, path);
    m_files[size_t(id)].runs.append(first);
    m_runs[first] = {last, id};
}

void ChunkFileMap::removeFile(const QString &source, const QString &path)
{
    const auto known = m_ids.constFind(keyOf(source, path));
    if (known == m_ids.cend())
        return;
    File &file = m_files[size_t(known.value())];
    for (const qint64 first : std::as_const(file.runs))
        m_runs.erase(first);
    file.runs.clear();
}

void ChunkFileMap::removeSource(const QString &source)
{
    for (File &file : m_files) {
        if (file.source != source)
            continue;
        for (const qint64 first : std::as_const(file.runs))
            m_runs.erase(first);
        file.runs.clear();
    }
}

bool ChunkFileMap::select(const QSet<QString> &sources, const QByteArray &foldedFilter)
{
    // Starts from no marks, so nothing of an earlier selection remains.
    m_selected.assign(m_files.size(), false);
    bool any = false;
    for (size_t id = 0; id < m_files.size(); ++id) {
        const File &file = m_files[id];
        if (!file.runs.isEmpty() && sources.contains(file.source) && file.foldedPath.contains(foldedFilter)) {
            m_selected[id] = true;
            any = true;
        }
    }
    return any;
}

bool ChunkFileMap::isSelected(qint64 rowid) const
{
    // Steps back from the first run that starts after the row. With runs 1 to 5 and 9 to 12, row 7
    // lands on the first run and fails, since 7 > 5.
    auto after = m_runs.upper_bound(rowid);
    if (after == m_runs.begin())
        return false;
    const Run &run = std::prev(after)->second;
    return rowid <= run.last && m_selected[size_t(run.file)];
}
