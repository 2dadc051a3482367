#pragma once

#include "grounding.h"
#include "searchindex.h"

#include <QList>
#include <QMap>
#include <QString>
#include <optional>
#include <set>

// What the knowledge tools showed the model while it answered one question, and the verdict on
// the answer's citations and quotes against it. A value: one per question, it only grows. It
// reads the tools' texts back by their fixed forms (a hit line follows an empty line, its context
// is indented, a read window names its lines in its header), whatever the files are called.
struct GroundingTracker {
    // Lines first to last, both included.
    using LineRange = std::pair<qint64, qint64>;

    // A file the model has seen lines of, or read.
    struct Seen {
        SearchIndex::Source source;
        QString path;  // relative to the source's root, as the index resolved it
        std::set<qint64> lines;  // lines (pages of a PDF) shown, all above 0
        bool read = false;  // opened with kb_read_file or inlined whole into the prompt
        // Lines a window left out of a file the model was shown only in part.
        QList<LineRange> heldBack;

        // Whether a citation of `line` is backed: any line of the file without a line; a file
        // read or inlined whole when no lines were recorded; a shown line; else a shown line
        // within two, unless a window held that line back.
        bool covers(std::optional<qint64> line) const;
    };

    QList<SearchIndex::Source> sources;  // the question's bases, the active one first
    QMap<QString, Seen> seen;  // by source id, "/" and path; walked in key order
    bool searched = false;  // kb_search ran
    bool lookedUp = false;  // kb_search or kb_read_file ran
    const SearchIndex *index;  // where paths are resolved; it outlives the tracker

    explicit GroundingTracker(QList<SearchIndex::Source> sources = {},
                              const SearchIndex &index = SearchIndex::shared());

    // Adds the positive line numbers to the file the path resolves to, and marks it read when
    // `read` is set; `heldBack` are lines of it the model was not shown. A path that resolves to
    // nothing is ignored.
    void markSeen(const QString &path, const QList<qint64> &lines, bool read, const QList<LineRange> &heldBack = {});
    // Takes in one tool call and what it returned: kb_search hits and their context lines, the
    // lines or pages of a kb_read_file. Other tools change nothing.
    void record(const QString &tool, const QString &inputJSON, const QString &output);
    // Each cited file of the answer, verified against what was seen; the quotes that neither the
    // question nor any seen file holds; and whether the notes were searched in vain. Reads the
    // seen files (at most 2,000,000 bytes of each), so it may be run off the GUI thread.
    Grounding verify(const QString &answer, const QString &question) const;

    // Quote comparison: no emphasis marks, one kind of quotation mark and dash, folded, single
    // spaces.
    static QString normalizedForQuotes(const QString &text);

private:
    void recordSearch(const QString &output);
    std::optional<SearchIndex::ResolvedFile> resolveCitedPath(const QString &path) const;
    QString seenText(const Seen &file) const;
};
