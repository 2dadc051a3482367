#pragma once

#include "commandbarviewmodel.h"
#include "connectorschemastore.h"
#include "knowledgestore.h"
#include "labs.h"
#include "memorystore.h"
#include "scriptedaiservice.h"
#include "scriptedtools.h"
#include "settingsstore.h"
#include "skillstore.h"
#include "speechservice.h"
#include "threadstore.h"
#include "todostore.h"
#include "tooldispatcher.h"
#include "userdefaults.h"
#include "virtualclock.h"

#include <QDateTime>
#include <QList>
#include <QSet>
#include <QStringList>
#include <QTemporaryDir>
#include <memory>
#include <optional>

// A view model over real stores in the test's own home folder, with a scripted backend, scripted
// tools and a virtual clock.
class EngineHarness {
public:
    struct Notification {
        QString title;
        QString body;
        QString responseText;
    };

    // `structuredReplay`: the backend takes tool exchanges as such (as the Anthropic one does).
    explicit EngineHarness(bool structuredReplay = false);
    // The real built-in tools instead of scripted ones, reaching out where `builtinTools` says.
    explicit EngineHarness(ToolDispatcher::Services builtinTools);
    // Reading aloud through `speech`.
    explicit EngineHarness(std::shared_ptr<SpeechService> speech);
    // Questions go to `questions`, a real client, instead of the scripted `service`.
    explicit EngineHarness(AIServicePtr questions);
    // Lets the replies still playing end, so that nothing of theirs outlives the test's event loop.
    ~EngineHarness();

    void ask(const QString &question);
    // Waits until no answer is being produced.
    [[nodiscard]] bool waitUntilIdle();
    // The chat as its file holds it, once every write so far is done.
    std::optional<ChatThread> savedChat(const QUuid &id) const;
    QUuid activeChatId() const
    {
        return threads.activeThread() ? threads.activeThread()->id : QUuid();
    }

    QTemporaryDir dir;
    UserDefaults defaults;
    bool offline;  // no model list or workspace service is reached: set before the settings exist
    SettingsStore settings;
    ThreadStore threads;
    MemoryStore memories;
    KnowledgeStore knowledge;
    SkillStore skills;
    TodoStore todos;
    Labs labs;  // nothing on at first
    ConnectorSchemaStore schemas;  // no digests at first
    std::shared_ptr<ScriptedAIService> service;
    // Takes the calls that suggest to-dos and follow-up questions after an answer; its replies
    // are empty unless a test queues some.
    std::shared_ptr<ScriptedAIService> suggestions;
    std::shared_ptr<VirtualClock> clock;
    std::shared_ptr<ScriptedTools> tools;  // none with the real built-in tools
    QList<AIToolDefinition> customTools;
    bool applicationActive = true;
    QDateTime now;  // the system clock while not valid
    FileAttachment::LoadResult pickedFile;  // what the attach button's dialog gives
    int dictationStops = 0;
    std::unique_ptr<CommandBarViewModel> viewModel;

    // Every state the bar published, and every notification asked for.
    QList<BarState> states;
    QList<Notification> notifications;

private:
    EngineHarness(bool structuredReplay, std::optional<ToolDispatcher::Services> builtinTools,
                  std::shared_ptr<SpeechService> speech, AIServicePtr questions);
};

// Called once per test binary: no model list or connector is fetched, no keyring.
void prepareEngineTests();
