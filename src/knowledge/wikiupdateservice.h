#pragma once

#include "aiservice.h"
#include "aitooldefinition.h"
#include "canceltoken.h"
#include "knowledgebase.h"
#include "wikiingestservice.h"
#include "wikiupdateprogress.h"

#include <QList>
#include <QString>
#include <QUuid>
#include <optional>

// After an answer, a model acting as the curator of a base's wiki: it checks whether the answer
// holds facts about the base that the wiki lacks or gets wrong, verifies them in the base's files,
// reads the page concerned and writes it back with the facts merged in. At most 10 model calls.
class WikiUpdateService {
public:
    // `environment` as for a build.
    WikiUpdateService(AIServicePtr aiService, WikiIngestService::Environment environment);

    // Starts the update and returns its events at once: checking first, and last noUpdate when no
    // page was written, failed when a model call failed, else the last updated.
    WikiUpdateProgressStream update(const KnowledgeBase &kb, const QString &question, const QString &answer,
                                    CancelToken token = {}) const;

    // kb_search, kb_read_file and kb_list over the one base, then read_wiki_page and
    // update_wiki_page.
    static QList<AIToolDefinition> toolDefinitions(const QString &baseName);
    // The curator's instructions with the titles of these pages.
    static QString systemPrompt(const QString &baseName, const QList<WikiIngestService::Page> &pages);
    static QString userMessage(const QString &question, const QString &answer);
    // The page a title names: the same title, then the same ignoring case, then, unless
    // `exactOnly`, one whose title holds it or lies within it; none when no page does.
    static std::optional<WikiIngestService::Page> findPage(const QList<WikiIngestService::Page> &pages,
                                                           const QString &title, bool exactOnly = false);
    // read_wiki_page: the page's whole text, or which pages there are.
    static QString readPage(const QString &title, const QList<WikiIngestService::Page> &pages);

private:
    AIServicePtr m_aiService;
    WikiIngestService::Environment m_environment;
};
