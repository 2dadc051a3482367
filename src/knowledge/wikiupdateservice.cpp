/*
 * Lets a model check an answer against a base's sources and correct the wiki where needed.
 * update() starts the runUpdate coroutine and returns the stream of its events. runUpdate builds
 * the prompt from the current pages, the question and the answer, then gives the agent loop a
 * callback into runUpdateTool, which serves the wiki tools here and leaves the rest to the
 * knowledge tools. The calls share one UpdateRun in runUpdate's frame. Pages are written directly
 * into the wiki folder one at a time, so those already written stay when the update ends early.
 */
#include "wikiupdateservice.h"

#include "toolcatalogue.h"
#include "wikiagentloop.h"
#include "wikitoolinput.h"

#include <QCoroFuture>
#include <QDir>
#include <QFileInfo>
#include <QStringList>
#include <QtConcurrent>
#include <functional>

namespace {

// An update that still calls tools in its tenth round ends normally after those calls have run.
constexpr int maxModelCalls = 10;

// One update's state that its tool calls change.
struct UpdateRun {
    KnowledgeBase kb;
    WikiIngestService::Environment environment;
    // Holds titles as the model gave them, one for each successful write; when it is empty at a
    // normal end, noUpdate is sent.
    QStringList updatedPages;
    channel::Sender<WikiUpdateProgress> events;

    void send(WikiUpdateProgress::Kind kind, const QString &text = {})
    {
        events.send(WikiUpdateProgress{kind, text});
    }
    // Reads the folder again at each call, so a page written earlier in the same update is found
    // by the later calls.
    QList<WikiIngestService::Page> pages() const
    {
        return WikiIngestService::listPages(kb.id, environment.knowledgeDirectory);
    }
};

// Writes over the page whose title matches, or makes a new one. Missing fields and failed writes
// are returned as result text, so the model can react in its next round and the update goes on.
QCoro::Task<QString> runUpdatePage(WikiToolInput input, UpdateRun *run)
{
    const std::optional<QString> title = input.text(QStringLiteral("title"));
    const std::optional<QString> content = input.text(QStringLiteral("content"));
    if (!title || !content)
        co_return QStringLiteral("Error: update_wiki_page requires 'title' and 'content'");
    // The page that read_wiki_page showed under this title keeps its file and its title.
    const std::optional<WikiIngestService::Page> existing = WikiUpdateService::findPage(run->pages(), *title, true);
    const QString folder = WikiIngestService::wikiFolder(run->kb.id, run->environment.knowledgeDirectory);
    // With a page "Data Models" on disk, an update of "data models" keeps the title "Data Models"
    // and that page's file, while "Data" matches nothing here and makes a new page. The values are
    // copied because the write runs on a worker thread.
    const auto write = [folder, title = existing ? existing->title : *title, content = *content,
                        fileName = existing ? std::optional<QString>(existing->fileName) : std::nullopt] {
        return WikiIngestService::writePageInFolder(folder, title, content, fileName);
    };
    QFuture<std::optional<QString>> writing = QtConcurrent::run(write);
    const std::optional<QString> failure = co_await writing;
    if (failure)
        co_return QStringLiteral("Error updating '") + *title + QStringLiteral("': ") + *failure;
    run->updatedPages.append(*title);
    run->send(WikiUpdateProgress::Kind::updated, *title);
    co_return QStringLiteral("OK \u2014 '") + *title + QStringLiteral("' updated.");
}

// Sends the progress event before the tool starts, so the display shows what is being waited for.
// Names not handled here, kb_list among them, go on to runKnowledgeTool without an event.
QCoro::Task<QString> runUpdateTool(AIToolCall call, UpdateRun *run)
{
    const std::optional<WikiToolInput> input = WikiToolInput::parse(call.inputJSON);
    if (!input)
        co_return QStringLiteral("Error: could not parse tool input");
    if (call.name == QLatin1String("kb_read_file")) {
        const QString path = input->text(QStringLiteral("path")).value_or(QString());
        // cleanPath drops a trailing slash, without which the file name would be empty: "docs/"
        // shows as "docs" and "src/core/main.cpp" as "main.cpp".
        run->send(WikiUpdateProgress::Kind::verifying,
                  QStringLiteral("Verifying in ") + QFileInfo(QDir::cleanPath(path)).fileName()
                      + QStringLiteral("\u2026"));
    } else if (call.name == QLatin1String("kb_search")) {
        run->send(WikiUpdateProgress::Kind::verifying,
                  QStringLiteral("Searching source for \"") + input->text(QStringLiteral("query")).value_or(QString())
                      + QStringLiteral("\"\u2026"));
    } else if (call.name == QLatin1String("read_wiki_page")) {
        // Answered from the pages on disk at this moment, so the model also sees its own earlier
        // updates.
        co_return WikiUpdateService::readPage(input->text(QStringLiteral("title")).value_or(QString()), run->pages());
    } else if (call.name == QLatin1String("update_wiki_page")) {
        co_return co_await runUpdatePage(*input, run);
    }
    co_return co_await WikiIngestService::runKnowledgeTool(std::move(call), run->kb, run->environment.index);
}

// Takes its parameters by value because it runs on after update() has returned. `run` must stay in
// this frame until the loop is done, as each tool call holds a pointer to it.
QCoro::Task<> runUpdate(AIServicePtr service, WikiIngestService::Environment environment, KnowledgeBase kb,
                        QString question, QString answer, channel::Sender<WikiUpdateProgress> events, CancelToken token)
{
    UpdateRun run{kb, std::move(environment), {}, std::move(events)};
    run.send(WikiUpdateProgress::Kind::checking);
    WikiAgentLoop::Setup setup;
    // The page list in the prompt is drawn up once, before the first model call; pages added later
    // are not in it but can still be read by title.
    setup.messages = {ChatMessage::system(WikiUpdateService::systemPrompt(kb.name, run.pages())),
                      ChatMessage::user(WikiUpdateService::userMessage(question, answer))};
    setup.tools = WikiUpdateService::toolDefinitions(kb.name);
    setup.maxModelCalls = maxModelCalls;
    setup.runTool = [&run](AIToolCall call) { return runUpdateTool(std::move(call), &run); };
    const WikiAgentLoop::Result result = co_await WikiAgentLoop::run(std::move(service), std::move(setup), token);
    // A cancelled update is reported as failed with its own text. After a normal end with pages
    // written there is no closing event: the last `updated` is followed by the end of the stream,
    // so a reader must not wait for another kind.
    if (result.ending == WikiAgentLoop::Ending::failed)
        run.send(WikiUpdateProgress::Kind::failed, result.message);
    else if (result.ending == WikiAgentLoop::Ending::cancelled)
        run.send(WikiUpdateProgress::Kind::failed, QStringLiteral("The wiki update was cancelled."));
    else if (run.updatedPages.isEmpty())
        run.send(WikiUpdateProgress::Kind::noUpdate);
    run.events.finish();
}

AIToolProperty textProperty(const char *description)
{
    return AIToolProperty{QStringLiteral("string"), QString::fromUtf8(description)};
}

}  // namespace

WikiUpdateService::WikiUpdateService(AIServicePtr aiService, WikiIngestService::Environment environment)
    : m_aiService(std::move(aiService)), m_environment(std::move(environment))
{}

WikiUpdateProgressStream WikiUpdateService::update(const KnowledgeBase &kb, const QString &question,
                                                   const QString &answer, CancelToken token) const
{
    auto [sender, receiver] = channel::make<WikiUpdateProgress>();
    // The coroutine starts at once, so `checking` is sent and the pages are listed before this
    // function returns. Dropping the task does not stop it; the token does.
    runUpdate(m_aiService, m_environment, kb, question, answer, std::move(sender), std::move(token));
    // The explicit move is needed because a structured binding is not moved implicitly on return.
    return std::move(receiver);
}

QList<AIToolDefinition> WikiUpdateService::toolDefinitions(const QString &baseName)
{
    // The names added below must match the ones runUpdateTool compares with; a name changed only
    // here would end up in runKnowledgeTool and come back as an unknown tool.
    QList<AIToolDefinition> tools = knowledgeToolDefinitions({baseName});
    tools.append(AIToolDefinition{
        QStringLiteral("read_wiki_page"),
        QStringLiteral("Read the current content of an existing wiki page before updating it."),
        AIToolParameter{QStringLiteral("object"),
                        {{QStringLiteral("title"), textProperty("The wiki page title, e.g. 'Overview', 'Pricing'")}},
                        {QStringLiteral("title")},
                        false},
    });
    tools.append(AIToolDefinition{
        QStringLiteral("update_wiki_page"),
        QStringLiteral("Write the updated content for a wiki page. Only call this after verifying the information "
                       "in source files."),
        AIToolParameter{
            QStringLiteral("object"),
            {{QStringLiteral("title"),
              textProperty("Existing wiki page title to update, or a new title if creating a page")},
             {QStringLiteral("content"),
              textProperty("Full updated Markdown content for the page, including the original content with "
                           "additions/corrections merged in")}},
            {QStringLiteral("title"), QStringLiteral("content")},
            false,
        },
    });
    return tools;
}

QString WikiUpdateService::systemPrompt(const QString &baseName, const QList<WikiIngestService::Page> &pages)
{
    QStringList lines{
        QStringLiteral("You are a wiki curator for the knowledge base \"") + baseName + QStringLiteral("\"."),
        QString(),
        QStringLiteral("A conversation just happened. Your job is to determine whether the answer revealed factual "
                       "information about this codebase/project that is missing from or incorrect in the wiki, and "
                       "if so, update the relevant page."),
        QString(),
        QStringLiteral("## Existing wiki pages"),
    };
    // Only titles are listed, which keeps the prompt small; the model fetches a page's content
    // with read_wiki_page.
    for (const WikiIngestService::Page &page : pages)
        lines.append(QStringLiteral("- ") + page.title);
    // Says outright that there are no pages, so the heading above is not left without a list.
    if (pages.isEmpty())
        lines.append(QStringLiteral("(none yet)"));
    lines.append({
        QString(),
        QStringLiteral("## Strict rules"),
        QStringLiteral("1. VERIFY every claim against source files using kb_read_file or kb_search BEFORE    calling "
                       "update_wiki_page. Do not write anything you cannot confirm in the sources."),
        QStringLiteral("2. Read the existing wiki page with read_wiki_page before updating it \u2014 preserve    all "
                       "accurate existing content and merge your additions in."),
        QStringLiteral("3. Only write information that comes from the knowledge base sources, not from    the AI's "
                       "general knowledge."),
        QStringLiteral("4. If the wiki already accurately covers the topic, do nothing."),
        QStringLiteral("5. If nothing can be verified, do not call update_wiki_page at all."),
        QStringLiteral("6. Limit updates to at most 2 pages per conversation to stay focused."),
        QStringLiteral("7. When done (or if no update is needed), stop calling tools."),
    });
    return lines.join(QLatin1Char('\n'));
}

QString WikiUpdateService::userMessage(const QString &question, const QString &answer)
{
    return QStringList{
        QStringLiteral("A user asked the following question and received an answer from an AI assistant. Determine "
                       "if the answer contains factual claims about this knowledge base that are not yet in the wiki "
                       "or that correct/expand existing wiki content."),
        QString(),
        QStringLiteral("## Question"),
        question,
        QString(),
        QStringLiteral("## Answer"),
        answer,
    }
        .join(QLatin1Char('\n'));
}

// Tries the rules from strict to loose, each over all pages, before the next one gets its turn.
// With the pages "API Endpoints" and "API", the title "api" finds "API" by the second rule,
// although "API Endpoints" comes first and would fit the loose one. `exactOnly` leaves out the
// loose rule, so that a write does not land on a page that is merely similar.
std::optional<WikiIngestService::Page> WikiUpdateService::findPage(const QList<WikiIngestService::Page> &pages,
                                                                   const QString &title, bool exactOnly)
{
    const QString wanted = title.toLower();
    using Match = std::function<bool(const QString &)>;
    // The lambdas refer to `title` and `wanted`, which both outlive this list.
    QList<Match> matches{
        [&title](const QString &candidate) { return candidate == title; },
        [&wanted](const QString &candidate) { return candidate.toLower() == wanted; },
    };
    if (!exactOnly) {
        // Works in both directions: "models" finds "Data Models", and so does "the data models
        // page".
        matches.append([&wanted](const QString &candidate) {
            const QString lower = candidate.toLower();
            return lower.contains(wanted) || wanted.contains(lower);
        });
    }
    for (const Match &match : matches) {
        // Within one rule the first page in the list wins, so the caller's order settles a tie.
        for (const WikiIngestService::Page &page : pages) {
            if (match(page.title))
                return page;
        }
    }
    return std::nullopt;
}

// A title that fits no page is answered with the titles there are, so the model can ask again with
// a right one in the next round.
QString WikiUpdateService::readPage(const QString &title, const QList<WikiIngestService::Page> &pages)
{
    if (const std::optional<WikiIngestService::Page> page = findPage(pages, title))
        return page->content;
    QStringList titles;
    for (const WikiIngestService::Page &page : pages)
        titles.append(page.title);
    return QStringLiteral("Page '") + title + QStringLiteral("' not found. Available pages: ")
        + titles.join(QStringLiteral(", "));
}
