#pragma once

#include "aiservice.h"
#include "aitooldefinition.h"
#include "canceltoken.h"
#include "chatmessage.h"
#include "knowledgebase.h"
#include "searchindex.h"
#include "wikiprogress.h"

#include <QCoroTask>
#include <QList>
#include <QString>
#include <QUuid>
#include <memory>
#include <optional>

// A knowledge base's wiki: a flat folder of Markdown pages the model writes about the base, one
// per topic under its title's slug, and "index.md", which lists every page with a one-line summary
// and is made again after every page write. A base has a wiki exactly when its index exists. The
// folder is "wiki" in the folder of the base's id in the knowledge folder; every operation takes
// that knowledge folder, the data folder's "knowledge" when not given. A build has a model write
// the wiki (wikiingestservice_build.cpp).
class WikiIngestService {
public:
    struct Page {
        QString title;  // from the page's first "# " line, else its file name
        QString content;  // the whole file
        QString fileName;  // in the wiki folder
    };

    // What a build or an update needs besides the model, both required: the index kb_search
    // reads and the knowledge folder that holds the wikis.
    struct Environment {
        std::shared_ptr<SearchIndex> index;
        QString knowledgeDirectory;
    };

    WikiIngestService(AIServicePtr aiService, Environment environment);

    // Starts building the wiki of `kb` and returns its events at once; the last one is completed
    // or failed. At most 15 model calls read the base through the knowledge tools and write pages
    // with write_wiki_page. A base that has a wiki keeps it whole until the new one has completed
    // with pages and takes its place; a failed or cancelled rebuild leaves the old wiki as it was.
    WikiProgressStream build(const KnowledgeBase &kb, CancelToken token = {}) const;

    // kb_search, kb_read_file and kb_list over the one base, then write_wiki_page.
    static QList<AIToolDefinition> toolDefinitions(const QString &baseName);
    static AIToolDefinition writeWikiPageDefinition();
    static QString systemPrompt(const QString &baseName, const QString &fileTree);
    // Runs kb_search, kb_read_file or kb_list over the base alone; any other name is unknown.
    static QCoro::Task<QString> runKnowledgeTool(AIToolCall call, KnowledgeBase kb, std::shared_ptr<SearchIndex> index);
    // Where a rebuild writes its pages until they take the wiki's place.
    static QString stagingFolder(const QUuid &id, const QString &knowledgeDirectory = defaultKnowledgeDirectory());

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
    // Deletes a folder with everything in it, or the link in its place; the reason when it cannot.
    // Nothing there is no failure.
    static std::optional<QString> removeFolder(const QString &folder);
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

    // The same on a wiki folder given whole, such as the one a rebuild fills before it takes the
    // wiki's place. A page is written to `fileName` when given (a page already there), else to
    // its title's file; a file that leads out of the folder through a link is never written.
    static std::optional<QString> writePageInFolder(const QString &folder, const QString &title, const QString &content,
                                                    const std::optional<QString> &fileName = std::nullopt);
    static QList<Page> listPagesInFolder(const QString &folder);
    static void regenerateIndexInFolder(const QString &folder);

private:
    AIServicePtr m_aiService;
    Environment m_environment;
};
