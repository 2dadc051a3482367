/*
 * Wires a real view model to stores in a temporary folder and to scripted services, then records
 * what it publishes. The defaults are made offline before the stores that read them exist. A
 * router splits the model calls between two services, so a test can script answers and suggestions
 * separately. The view model gets closures over the harness's public fields, so a test can change
 * those fields after construction. On destruction the view model goes first, then the replies
 * still playing are waited for.
 */
#include "engineharness.h"

#include "airtableconnector.h"
#include "apppaths.h"
#include "followupquestions.h"
#include "linearconnector.h"
#include "notionconnector.h"
#include "offlinedefaults.h"
#include "storagequeue.h"
#include "todoextraction.h"

#include <QFile>
#include <QTest>

namespace {

// Offline as every test is, and no workspace service reached unless a test names its own.
bool keepWorkspaceOffline(UserDefaults &defaults)
{
    for (const QString &key : {NotionConnector::apiRootKey, AirtableConnector::apiRootKey, LinearConnector::apiRootKey})
        defaults.setString(key, QString());
    return keepOffline(defaults);
}

// The backend the view model is handed: questions go to one scripted service, the calls after an
// answer, told by their instructions, to another.
class SuggestionRouter : public AIService {
public:
    SuggestionRouter(AIServicePtr questions, std::shared_ptr<ScriptedAIService> suggestions)
        : m_questions(std::move(questions)), m_suggestions(std::move(suggestions))
    {}

    QString modelName() const override
    {
        return m_questions->modelName();
    }
    bool replaysToolStructure() const override
    {
        return m_questions->replaysToolStructure();
    }
    EventStream stream(const QList<ChatMessage> &messages, const QList<AIToolDefinition> &tools) override
    {
        // Only the first message is compared, and it must equal one of the two prompts exactly; an
        // empty history goes to the questions service.
        const QString instructions = messages.isEmpty() ? QString() : messages.first().content;
        const bool suggesting
            = instructions == FollowUpQuestions::systemPrompt || instructions == TodoExtraction::systemPrompt;
        return (suggesting ? m_suggestions : m_questions)->stream(messages, tools);
    }

private:
    AIServicePtr m_questions;
    std::shared_ptr<ScriptedAIService> m_suggestions;
};

// Wraps a value that is already there as a task, the form the file picker callback has to return.
QCoro::Task<FileAttachment::LoadResult> picked(FileAttachment::LoadResult result)
{
    co_return result;
}

}  // namespace

EngineHarness::EngineHarness(bool structuredReplay) : EngineHarness(structuredReplay, std::nullopt, nullptr, nullptr) {}

EngineHarness::EngineHarness(ToolDispatcher::Services builtinTools)
    : EngineHarness(false, std::move(builtinTools), nullptr, nullptr)
{}

EngineHarness::EngineHarness(std::shared_ptr<SpeechService> speech)
    : EngineHarness(false, std::nullopt, std::move(speech), nullptr)
{}

EngineHarness::EngineHarness(AIServicePtr questions) : EngineHarness(false, std::nullopt, nullptr, std::move(questions))
{}

// Members are initialised in the order the class declares them, so `dir` comes before `defaults`,
// and `offline` before the settings. The value of `offline` matters less than the call that makes
// it, which has to run at exactly that point.
EngineHarness::EngineHarness(bool structuredReplay, std::optional<ToolDispatcher::Services> builtinTools,
                             std::shared_ptr<SpeechService> speech, AIServicePtr questions)
    : defaults(dir.filePath(QStringLiteral("Velnora.conf"))),
      offline(keepWorkspaceOffline(defaults)),
      settings(defaults),
      skills(defaults),
      todos(defaults),
      labs(defaults),
      schemas(dir.filePath(QStringLiteral("connector_schemas.json"))),
      service(std::make_shared<ScriptedAIService>(structuredReplay)),
      suggestions(std::make_shared<ScriptedAIService>()),
      clock(std::make_shared<VirtualClock>()),
      tools(builtinTools ? nullptr : std::make_shared<ScriptedTools>(clock))
{
    CommandBarServices services;
    // Without a client of the test's own, questions go to the scripted `service`; with one,
    // `service` gets no calls through the router.
    const auto backend
        = std::make_shared<SuggestionRouter>(questions ? std::move(questions) : AIServicePtr(service), suggestions);
    services.makeService = [backend] { return backend; };
    services.clock = clock;
    services.tools = tools;
    if (builtinTools)
        services.builtinTools = std::move(*builtinTools);
    services.customToolDefinitions = [this] { return customTools; };
    services.isApplicationActive = [this] { return applicationActive; };
    // Read at each call, so a test can set or move `now` at any time.
    services.now = [this] { return now.isValid() ? now : QDateTime::currentDateTime(); };
    services.schemaStore = &schemas;
    services.pickFile = [this] { return picked(pickedFile); };
    services.stopDictation = [this] { ++dictationStops; };
    services.speech = std::move(speech);
    viewModel = std::make_unique<CommandBarViewModel>(
        CommandBarStores{settings, threads, memories, knowledge, skills, todos, labs}, std::move(services));
    // The view model is also the context object, so both connections end with it.
    QObject::connect(viewModel.get(), &CommandBarViewModel::stateChanged, viewModel.get(),
                     [this] { states.append(viewModel->state()); });
    QObject::connect(viewModel.get(), &CommandBarViewModel::completionNotificationRequested, viewModel.get(),
                     [this](const QString &title, const QString &body, const QString &responseText) {
                         notifications.append({title, body, responseText});
                     });
}

EngineHarness::~EngineHarness()
{
    // `states` and `notifications` are declared after `viewModel` and would be destroyed before
    // it. Resetting it here keeps them alive for as long as its signals can write to them.
    viewModel.reset();
    // Work after an answer may still read a reply when the test is over.
    if (!QTest::qWaitFor([this] { return service->playingCount() == 0 && suggestions->playingCount() == 0; }, 5000))
        qWarning("A scripted reply was still playing when the test ended.");
    // Delivers what is still queued while the members exist.
    QCoreApplication::sendPostedEvents();
}

void EngineHarness::ask(const QString &question)
{
    viewModel->send(question, {}, CommandBarViewModel::QueryMode::normal);
}

// Gives false after ten seconds. Suggestion calls can still be running when it returns true, so
// tests wait for those separately.
bool EngineHarness::waitUntilIdle()
{
    return QTest::qWaitFor([this] { return !viewModel->isStreaming(); }, 10000);
}

std::optional<ChatThread> EngineHarness::savedChat(const QUuid &id) const
{
    // Writes are queued, so without draining the file could be missing or hold an earlier state of
    // the chat.
    storageQueue().drain();
    QFile file(AppPaths::threadFile(id));
    if (!file.open(QIODevice::ReadOnly))
        return std::nullopt;
    return ChatThread::fromBytes(file.readAll());
}

void prepareEngineTests()
{
    keepWorkspaceOffline(UserDefaults::standard());
}
