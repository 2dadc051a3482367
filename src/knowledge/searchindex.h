#pragma once

#include <QList>
#include <QString>
#include <QStringList>

// The full-text index over the files of the knowledge bases. The process shares one. While no
// base has been indexed it holds no documents, so no term occurs in any of them.
class SearchIndex {
public:
    // One searchable knowledge base.
    struct Source {
        QString id;  // the base's UUID as upper-case text
        QString name;  // its display name
        QString root;  // the folder that is searched

        friend bool operator==(const Source &, const Source &) = default;
    };

    static SearchIndex &shared();

    // The query terms of `text` that occur in at least one and at most `maxDocuments` indexed
    // documents of `sources`.
    QStringList rareTerms(const QString &text, const QList<Source> &sources, int maxDocuments) const;
};
