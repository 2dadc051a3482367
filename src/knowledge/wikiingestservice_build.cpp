/*
 * Runs a wiki build: a model reads the base through the knowledge tools and writes pages with a
 * tool of its own, while progress events go to the caller's stream. build() starts the runBuild
 * coroutine and returns the receiving end at once. runBuild chooses the target folder, draws the
 * file tree for the prompt and hands the agent loop a callback that leads each tool call to
 * runBuildTool. The tool calls share one BuildRun, which lives in runBuild's frame. A rebuild
 * gathers its pages in a staging folder that replaces the old wiki only after the loop has ended
 * normally.
 */
#include "knowledgestore.h"
#include "knowledgetoolwork.h"
#include "toolcatalogue.h"
#include "wikiagentloop.h"
#include "wikiingestservice.h"
#include "wikitoolinput.h"

#include <QCoroFuture>
#include <QDir>
#include <QFileInfo>
#include <QStringList>
#include <QtConcurrent>

namespace {

// A build that still calls tools in round 15 ends like one that stopped by itself, and its pages
// count as the finished wiki.
constexpr int maxModelCalls = 15;
constexpr int fileTreeLines = 120;
// Used both in the tool's definition and in runBuildTool's dispatch, so the name offered and the
// name handled stay the same.
const QString writeWikiPage = QStringLiteral("write_wiki_page");

// One build's state that its tool calls change.
struct BuildRun {
    KnowledgeBase kb;
    std::shared_ptr<SearchIndex> index;
    QString folder;  // where the pages go
    // One entry for each successful write, so a title written twice is in it twice. When it is
    // empty after a rebuild, no swap takes place.
    QStringList pagesWritten;
    channel::Sender<WikiProgress> events;

    void send(WikiProgress::Kind kind, const QString &text = {}, int count = 0)
    {
        events.send(WikiProgress{kind, text, count});
    }
};

// Problems come back as the tool's result text and do not end the build, so the model can read
// them in the next round and try again. `run` points to a local of runBuild, which stays alive
// because runBuild awaits the agent loop and the loop awaits each tool.
QCoro::Task<QString> runWritePage(AIToolCall call, BuildRun *run)
{
    const std::optional<WikiToolInput> input = WikiToolInput::parse(call.inputJSON);
    const std::optional<QString> title = input ? input->text(QStringLiteral("title")) : std::nullopt;
    const std::optional<QString> content = input ? input->text(QStringLiteral("content")) : std::nullopt;
    if (!title || !content)
        co_return QStringLiteral("Error: write_wiki_page requires 'title' and 'content' fields");
    // The worker thread gets its own copies; `run` is changed only after the wait, once the write
    // has succeeded.
    const auto write = [folder = run->folder, title = *title, content = *content] {
        return WikiIngestService::writePageInFolder(folder, title, content);
    };
    QFuture<std::optional<QString>> writing = QtConcurrent::run(write);
    const std::optional<QString> failure = co_await writing;
    if (failure)
        co_return QStringLiteral("Error writing page '") + *title + QStringLiteral("': ") + *failure;
    run->pagesWritten.append(*title);
    run->send(WikiProgress::Kind::pageWritten, *title);
    run->send(WikiProgress::Kind::status, QStringLiteral("Wrote \"") + *title + QLatin1Char('"'));
    co_return QStringLiteral("OK \u2014 page '") + *title + QStringLiteral("' written successfully.");
}

// Handles page writes here and passes other names on to runKnowledgeTool, which answers an unknown
// one with an error text.
QCoro::Task<QString> runBuildTool(AIToolCall call, BuildRun *run)
{
    if (call.name == writeWikiPage)
        co_return co_await runWritePage(std::move(call), run);
    run->send(WikiProgress::Kind::status, QStringLiteral("Reading: ") + call.name + QStringLiteral("\u2026"));
    co_return co_await WikiIngestService::runKnowledgeTool(std::move(call), run->kb, run->index);
}

// The new wiki takes the old one's place; the old one goes only once the new one is there.
std::optional<QString> swapIn(const QString &staging, const QString &wiki)
{
    const QString previous = wiki + QStringLiteral(".previous");
    // A leftover from an earlier swap must go first, because a folder cannot be renamed onto a
    // name that is in use with content.
    if (const std::optional<QString> failure = WikiIngestService::removeFolder(previous))
        return failure;
    const QFileInfo old(wiki);
    // exists() is false for a link whose target is gone, yet such a link still occupies the name.
    const bool hadWiki = old.exists() || old.isSymLink();
    if (hadWiki && !QDir().rename(wiki, previous))
        return QStringLiteral("Could not move the old wiki aside");
    if (!QDir().rename(staging, wiki)) {
        // Moves the old wiki back to its name, so that a failed swap does not leave the base
        // without one.
        if (hadWiki)
            QDir().rename(previous, wiki);
        return QStringLiteral("Could not put the new wiki in place");
    }
    // What cannot be deleted now goes at the next rebuild.
    WikiIngestService::removeFolder(previous);
    return std::nullopt;
}

// The parameters are taken by value because the coroutine runs on after build() has returned. Each
// way out sends failed or completed as the last event and then finishes the stream.
QCoro::Task<> runBuild(AIServicePtr service, WikiIngestService::Environment environment, KnowledgeBase kb,
                       channel::Sender<WikiProgress> events, CancelToken token)
{
    BuildRun run{kb, environment.index, QString(), {}, std::move(events)};
    const QString &directory = environment.knowledgeDirectory;
    const QString wiki = WikiIngestService::wikiFolder(kb.id, directory);
    const QString staging = WikiIngestService::stagingFolder(kb.id, directory);
    // Read once, before any page is written: the answer chooses the folder now and decides about
    // the swap at the end.
    const bool rebuild = QFileInfo::exists(WikiIngestService::indexURL(kb.id, directory));
    run.send(WikiProgress::Kind::status,
             rebuild ? QStringLiteral("Rebuilding wiki\u2026") : QStringLiteral("Building wiki\u2026"));
    // What an earlier rebuild left, when it was cut short.
    if (const std::optional<QString> failure = WikiIngestService::removeFolder(staging)) {
        run.send(WikiProgress::Kind::failed, *failure);
        run.events.finish();
        co_return;
    }
    // During a rebuild the old wiki stays readable until swapIn. A first build writes straight
    // into the wiki folder, and this function does not remove those pages when the build later
    // fails or is cancelled.
    run.folder = rebuild ? staging : wiki;

    // Drawn on a worker thread with its own copy of `kb`, so the calling thread is not held up by
    // a large folder.
    const auto drawTree = [kb] { return KnowledgeStore::fileTree(kb, fileTreeLines); };
    QFuture<QString> drawing = QtConcurrent::run(drawTree);
    const QString fileTree = co_await drawing;

    WikiAgentLoop::Setup setup;
    setup.messages = {ChatMessage::system(WikiIngestService::systemPrompt(kb.name, fileTree)),
                      ChatMessage::user(QStringLiteral("Build the wiki for this knowledge base now."))};
    setup.tools = WikiIngestService::toolDefinitions(kb.name);
    setup.maxModelCalls = maxModelCalls;
    setup.roundStarted = [&run](int round) {
        run.send(WikiProgress::Kind::status,
                 QStringLiteral("Round %1 \u2014 reading and synthesising\u2026").arg(round + 1));
    };
    // The lambda is not a coroutine itself; it only starts runBuildTool with a pointer to `run`,
    // so nothing captured has to survive a suspended lambda.
    setup.runTool = [&run](AIToolCall call) { return runBuildTool(std::move(call), &run); };
    // This value stands when the token is cancelled before the loop starts, for instance while the
    // tree is drawn; no model call is made then.
    WikiAgentLoop::Result result{WikiAgentLoop::Ending::cancelled, {}};
    if (!token.isCancelled())
        result = co_await WikiAgentLoop::run(std::move(service), std::move(setup), token);

    // A failed or cancelled loop skips the swap, so a rebuild then loses its staged pages and the
    // old wiki stays. The staging folder is removed only after swapIn had its chance to rename it.
    std::optional<QString> failure;
    if (result.ending == WikiAgentLoop::Ending::failed)
        failure = result.message;
    else if (result.ending == WikiAgentLoop::Ending::cancelled)
        failure = QStringLiteral("The wiki build was cancelled.");
    else if (rebuild && !run.pagesWritten.isEmpty())
        failure = swapIn(staging, wiki);
    // A rebuild that wrote nothing leaves the wiki there was.
    if (rebuild)
        WikiIngestService::removeFolder(staging);
    // A run that ended normally without writing a page still completes, with a count of 0.
    if (failure)
        run.send(WikiProgress::Kind::failed, *failure);
    else
        run.send(WikiProgress::Kind::completed, QString(), int(run.pagesWritten.size()));
    run.events.finish();
}

}  // namespace

WikiIngestService::WikiIngestService(AIServicePtr aiService, Environment environment)
    : m_aiService(std::move(aiService)), m_environment(std::move(environment))
{}

WikiProgressStream WikiIngestService::build(const KnowledgeBase &kb, CancelToken token) const
{
    auto [sender, receiver] = channel::make<WikiProgress>();
    // A QCoro task starts at once and runs on when the returned task is dropped. The first status
    // is therefore sent before this function returns, and the copies passed in let the build go on
    // without this service object.
    runBuild(m_aiService, m_environment, kb, std::move(sender), std::move(token));
    // A structured binding is not moved implicitly on return, hence the explicit move.
    return std::move(receiver);
}

QString WikiIngestService::stagingFolder(const QUuid &id, const QString &knowledgeDirectory)
{
    // Lies beside the wiki, "wiki.staging" next to "wiki", so swapIn can rename it within one
    // parent folder.
    return wikiFolder(id, knowledgeDirectory) + QStringLiteral(".staging");
}

AIToolDefinition WikiIngestService::writeWikiPageDefinition()
{
    static const AIToolDefinition definition{
        writeWikiPage,
        QStringLiteral("Write or update a wiki page. Call this once per topic to persist synthesised knowledge."),
        AIToolParameter{
            QStringLiteral("object"),
            {{QStringLiteral("title"),
              AIToolProperty{
                  QStringLiteral("string"),
                  QStringLiteral("Short, clear page title, e.g. 'Overview', 'Data Models', 'API Endpoints'")}},
             {QStringLiteral("content"),
              AIToolProperty{QStringLiteral("string"),
                             QStringLiteral("Full Markdown content for the page. Include an H1 heading, summary "
                                            "paragraph, and subsections.")}}},
            {QStringLiteral("title"), QStringLiteral("content")},
            false,
        },
    };
    return definition;
}

QList<AIToolDefinition> WikiIngestService::toolDefinitions(const QString &baseName)
{
    QList<AIToolDefinition> tools = knowledgeToolDefinitions({baseName});
    tools.append(writeWikiPageDefinition());
    return tools;
}

QString WikiIngestService::systemPrompt(const QString &baseName, const QString &fileTree)
{
    // The tool names in this text must match the ones offered by toolDefinitions and handled by
    // runBuildTool and runKnowledgeTool, or the model is told to call tools that do not exist.
    QStringList lines{
        QStringLiteral("You are a knowledge-base synthesiser. Your only job is to read the source files in the "
                       "knowledge base \"")
            + baseName
            + QStringLiteral("\" and produce a structured wiki \u2014 a set of synthesised, interconnected Markdown "
                             "pages that capture the key information."),
        QString(),
        QStringLiteral("## File tree"),
    };
    lines.append(fileTree.split(QLatin1Char('\n')));
    lines.append({
        QString(),
        QStringLiteral("## Your workflow"),
        QStringLiteral("1. Call kb_list (empty path) to survey the root."),
        QStringLiteral("2. Call kb_read_file or kb_search to read important files \u2014 start with READMEs,    "
                       "config files, and core source files."),
        QStringLiteral("3. For each meaningful topic you discover, call write_wiki_page with:"),
        QStringLiteral("   - title: a short, clear topic name (e.g. \"Overview\", \"Data Models\",      "
                       "\"API Endpoints\", \"Configuration\", \"Key Workflows\")"),
        QStringLiteral("   - content: a thorough Markdown page structured as:"),
        QStringLiteral("       # {Title}"),
        QStringLiteral("       One-paragraph summary."),
        QStringLiteral("       ## Details / Key Concepts"),
        QStringLiteral("       ## Relationships (if applicable)"),
        QStringLiteral("       ## Notes / Caveats (if applicable)"),
        QStringLiteral("4. Continue reading and writing until all major topics are covered."),
        QStringLiteral("5. Always write an \"Overview\" page first."),
        QStringLiteral("6. When the wiki is complete, stop calling tools."),
        QString(),
        QStringLiteral("## Rules"),
        QStringLiteral("- Be thorough: write at least one page even for small knowledge bases."),
        QStringLiteral("- Do not fabricate \u2014 only write what you found in the source files."),
        QStringLiteral("- Cross-reference other pages rather than repeating information."),
        QStringLiteral("- Pages should be dense and useful, not padded."),
        QStringLiteral("- Do not write a page solely listing file names \u2014 synthesise the content."),
    });
    return lines.join(QLatin1Char('\n'));
}

// Holding `index` by value keeps the search index alive while a tool waits. The arguments are
// parsed before the name is looked at, so malformed JSON is reported as such even for an unknown
// tool.
QCoro::Task<QString> WikiIngestService::runKnowledgeTool(AIToolCall call, KnowledgeBase kb,
                                                         std::shared_ptr<SearchIndex> index)
{
    const std::optional<WikiToolInput> input = WikiToolInput::parse(call.inputJSON);
    if (!input)
        co_return QStringLiteral("Error: could not parse tool input");
    // Holds this base alone, so the tools are given no other source. It lives in this coroutine's
    // frame, and awaiting each tool here keeps it alive until the tool is done.
    const QList<SearchIndex::Source> sources{SearchIndex::Source{kb.sourceId(), kb.name, kb.rootURL}};
    if (call.name == QLatin1String("kb_read_file")) {
        // A missing path turns into an empty one, while a missing line is passed on as none.
        co_return co_await kbReadFileAsync(input->text(QStringLiteral("path")).value_or(QString()),
                                           input->integer(QStringLiteral("line")), sources, *index);
    }
    if (call.name == QLatin1String("kb_search")) {
        co_return co_await kbSearchAsync(input->text(QStringLiteral("query")).value_or(QString()),
                                         input->text(QStringLiteral("file_pattern")), sources, *index);
    }
    if (call.name == QLatin1String("kb_list"))
        co_return co_await kbListAsync(input->text(QStringLiteral("path")), sources);
    co_return QStringLiteral("Unknown tool: ") + call.name;
}
