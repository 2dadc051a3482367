#pragma once

#include <QList>
#include <QString>
#include <QUuid>
#include <optional>

// A knowledge base's wiki: a flat folder of Markdown pages the model writes about the base, one
// per topic under its title's slug, and "index.md", which lists every page with a one-line summary
// and is made again after every page write. A base has a wiki exactly when its index exists. The
// folder is "wiki" in the folder of the base's id in the knowledge folder; every operation takes
// that knowledge folder, the data folder's "knowledge" when not given.
class WikiIngestService {
public:
    struct Page {
        QString title;  // from the page's first "# " line, else its file name
        QString content;  // the whole file
    };

    static QString defaultKnowledgeDirectory();
    static QString wikiFolder(const QUuid &id, const QString &knowledgeDirectory = defaultKnowledgeDirectory());
    // The index's file; it may not exist.
    static QString indexURL(const QUuid &id, const QString &knowledgeDirectory = defaultKnowledgeDirectory());
    // Writes the page of this title (content that does not open with "# " gets the title as its
    // heading), replacing a page of the same slug, then makes the index again. The reason when the
    // folder or the page cannot be written; the index is then left as it was.
    static std::optional<QString> writePage(const QString &title, const QString &content, const QUuid &id,
                                            const QString &knowledgeDirectory = defaultKnowledgeDirectory());
    // Every readable page, by file name in code-point order; none without a wiki.
    static QList<Page> listPages(const QUuid &id, const QString &knowledgeDirectory = defaultKnowledgeDirectory());
    // The index's text; none when it is missing, unreadable or empty.
    static std::optional<QString> readIndex(const QUuid &id,
                                            const QString &knowledgeDirectory = defaultKnowledgeDirectory());
    // Deletes the wiki folder; the reason when it cannot.
    static std::optional<QString> removeWiki(const QUuid &id,
                                             const QString &knowledgeDirectory = defaultKnowledgeDirectory());
    // The title lower-cased, each run of characters but letters, marks and numbers one "_", none
    // at either end: "Release 2.1 Notes" is "release_2_1_notes".
    static QString slug(const QString &title);
    // The page file's stem for a title: its slug, except that the index's own name is taken by the
    // index, so such a page goes under "index_page".
    static QString pageStem(const QString &title);
    // The index text for these pages.
    static QString indexText(const QList<Page> &pages);
    static void regenerateIndex(const QUuid &id, const QString &knowledgeDirectory = defaultKnowledgeDirectory());
};
