#pragma once

#include "grounding.h"
#include "searchindex.h"

#include <QHash>
#include <QList>
#include <QSet>
#include <QString>

// What the knowledge tools showed the model while it answered one question, and the verdict on
// the answer's citations against it. A value: one per question.
struct GroundingTracker {
    // A file the model has seen lines of, or read.
    struct SeenFile {
        SearchIndex::Source source;
        QString path;  // relative to the source's root
        QSet<qint64> lines;
        bool read = false;
    };

    QList<SearchIndex::Source> sources;
    QHash<QString, SeenFile> seen;  // keyed by source id, "/" and path
    bool searched = false;  // kb_search ran
    bool lookedUp = false;  // kb_search or kb_read_file ran

    explicit GroundingTracker(QList<SearchIndex::Source> sources = {});

    // Notes lines of a file, or the whole file as read, once the path resolves to an indexed file
    // of one of the sources.
    void markSeen(const QString &path, const QList<qint64> &lines, bool read);
    // Takes in one tool call and what it returned.
    void record(const QString &tool, const QString &inputJSON, const QString &output);
    Grounding verify(const QString &answer, const QString &question) const;
};
