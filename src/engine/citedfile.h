#pragma once

#include "grounding.h"
#include "knowledgebase.h"
#include "searchindex.h"

#include <QList>
#include <QString>

// The file on disk behind a citation of an answer. The cited path comes from the model, so it is
// taken only relative to a base, without "..", and only where it leads, with every link resolved,
// to a place inside that base.
struct CitedFile {
    enum class Status {
        Found,  // `path` is the existing file, links resolved
        Missing,  // `path` is where the file was indexed; nothing is there now
        Outside,  // the citation leads out of its base and is refused
        Unknown,  // no base holds it
    };

    Status status = Status::Unknown;
    QString path;

    // The base whose id is the citation's source first, then the index's resolution over
    // `sources`. Reads the file system and the index; may run off the GUI thread.
    static CitedFile locate(const Citation &citation, const QList<KnowledgeBase> &bases, const SearchIndex &index,
                            const QList<SearchIndex::Source> &sources);

    friend bool operator==(const CitedFile &, const CitedFile &) = default;
};
