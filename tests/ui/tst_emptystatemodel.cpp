#include "aiproviderpicker.h"
#include "emptystatemodel.h"
#include "engineharness.h"
#include "recentthreadsmodel.h"
#include "uitestsetup.h"
#include "workspaceprovisioner.h"

#include <QAbstractItemModelTester>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QSignalSpy>
#include <QTimeZone>
#include <QtTest>

namespace {

const QDateTime noon(QDate(2026, 12, 21), QTime(12, 0), Qt::UTC);

ChatThread savedChat(const QString &title, const QDateTime &updatedAt)
{
    ChatThread chat = ChatThread::make();
    chat.title = title;
    chat.messages = {StoredMessage::make(StoredMessage::Role::User, title)};
    chat.createdAt = updatedAt;
    chat.updatedAt = updatedAt;
    return chat;
}

QStringList column(const QAbstractItemModel &model, int role)
{
    QStringList values;
    for (int row = 0; row < model.rowCount(); ++row)
        values.append(model.index(row, 0).data(role).toString());
    return values;
}

}  // namespace

class TestEmptyStateModel : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void initTestCase()
    {
        prepareUiTests();
    }

    // The greeting by provider and active base; the notes' title and questions.
    void greeting_data()
    {
        QTest::addColumn<bool>("provider");
        QTest::addColumn<QString>("activeBase");  // none when empty
        QTest::addColumn<QStringList>("generated");
        QTest::addColumn<int>("greeting");
        QTest::addColumn<QString>("title");
        QTest::addColumn<QStringList>("questions");
        const QStringList defaults = EmptyStateModel::defaultNoteQuestions;
        const QStringList made{QStringLiteral("When does Orbit launch?")};
        const int key = int(EmptyStateModel::Greeting::AddApiKey);
        const int notes = int(EmptyStateModel::Greeting::NotesReady);
        const int welcome = int(EmptyStateModel::Greeting::Welcome);
        QTest::newRow("no provider") << false << QStringLiteral("Work") << made << key
                                     << QStringLiteral("Work is ready") << made;
        QTest::newRow("Your notes") << true << QStringLiteral("Your notes") << QStringList() << notes
                                    << QStringLiteral("Your notes are ready") << defaults;
        QTest::newRow("a base named Work")
            << true << QStringLiteral("Work") << made << notes << QStringLiteral("Work is ready") << made;
        // The notes are there to be asked about, only not switched on.
        QTest::newRow("no active base") << true << QString() << made << notes << QStringLiteral("Your notes are ready")
                                        << made;
        QTest::newRow("no base") << true << QStringLiteral("-") << made << welcome << QString() << defaults;
    }
    void greeting()
    {
        QFETCH(bool, provider);
        QFETCH(QString, activeBase);
        QFETCH(QStringList, generated);
        QFETCH(int, greeting);
        QFETCH(QString, title);
        QFETCH(QStringList, questions);
        EngineHarness engine;
        engine.settings.setSelectedBackend(AIBackend::claude);
        if (provider)
            engine.settings.setClaudeApiKey(QStringLiteral("sk-ant-test"));
        const QUuid base = QUuid::createUuid();
        // "-" stands for no base at all.
        if (activeBase != QLatin1String("-")) {
            engine.knowledge.setBases({KnowledgeBase{base, activeBase.isEmpty() ? QStringLiteral("Other") : activeBase,
                                                     engine.dir.path(), 0}});
        }
        if (!activeBase.isEmpty() && activeBase != QLatin1String("-"))
            engine.knowledge.setActiveKBId(base);
        engine.defaults.setData(
            NoteQuestions::cacheKey,
            QJsonDocument(
                QJsonObject{{QStringLiteral("signature"),
                             NoteQuestions::signature(engine.knowledge.searchSources(), QDate::currentDate())},
                            {QStringLiteral("questions"), QJsonArray::fromStringList(generated)}})
                .toJson());
        EmptyStateModel model;
        model.setViewModel(engine.viewModel.get());
        model.appeared();
        QCOMPARE(int(model.greeting()), greeting);
        QCOMPARE(model.notesTitle(), title);
        // An empty cache entry reads as no questions: the defaults stand in.
        QCOMPARE(model.noteQuestions(), questions);
        QCOMPARE(engine.service->requests().size(), 0);
    }

    void followsTheStores()
    {
        EngineHarness engine;
        EmptyStateModel model;
        model.setViewModel(engine.viewModel.get());
        QSignalSpy changed(&model, &EmptyStateModel::changed);
        QCOMPARE(model.greeting(), EmptyStateModel::Greeting::AddApiKey);
        engine.settings.setClaudeApiKey(QStringLiteral("sk-ant-test"));
        QCOMPARE(model.greeting(), EmptyStateModel::Greeting::AddApiKey);  // the local backend is chosen
        engine.settings.setSelectedBackend(AIBackend::claude);
        QVERIFY(changed.size() >= 1);
        QCOMPARE(model.greeting(), EmptyStateModel::Greeting::Welcome);
        const QUuid base = QUuid::createUuid();
        engine.knowledge.setBases({KnowledgeBase{base, QStringLiteral("Work"), engine.dir.path(), 0}});
        engine.knowledge.setActiveKBId(base);
        QCOMPARE(model.greeting(), EmptyStateModel::Greeting::NotesReady);
    }

    // The empty state, the onboarding's provider step and the AI page (both the picker) say alike
    // whether the chosen backend can answer.
    void theGreetingAgreesWithTheProviderStep_data()
    {
        QTest::addColumn<QString>("backend");
        QTest::addColumn<QString>("openAIKey");
        QTest::addColumn<QStringList>("localModels");
        QTest::addColumn<std::optional<QString>>("proxyBase");
        QTest::addColumn<bool>("ready");
        const std::optional<QString> none;
        QTest::newRow("local chosen, only an OpenAI key")
            << QStringLiteral("Ollama") << QStringLiteral("sk-live") << QStringList() << none << false;
        QTest::newRow("OpenAI chosen with its key")
            << QStringLiteral("OpenAI") << QStringLiteral("sk-live") << QStringList() << none << true;
        QTest::newRow("local chosen with an installed model")
            << QStringLiteral("Ollama") << QString() << QStringList{QStringLiteral("llama3.2")} << none << true;
        QTest::newRow("a workspace whose proxy is plain http to another host")
            << QStringLiteral("Ollama") << QString() << QStringList() << std::optional<QString>("http://proxy.example")
            << false;
        QTest::newRow("a workspace whose proxy is no address")
            << QStringLiteral("Ollama") << QString() << QStringList() << std::optional<QString>(QString()) << false;
        QTest::newRow("a workspace with a usable proxy") << QStringLiteral("Ollama") << QString() << QStringList()
                                                         << std::optional<QString>("https://proxy.example") << true;
    }
    void theGreetingAgreesWithTheProviderStep()
    {
        QFETCH(QString, backend);
        QFETCH(QString, openAIKey);
        QFETCH(QStringList, localModels);
        QFETCH(std::optional<QString>, proxyBase);
        QFETCH(bool, ready);
        EngineHarness engine;
        engine.settings.setSelectedBackend(*aiBackendFromRawValue(backend));
        engine.settings.setOpenAIApiKey(openAIKey);
        engine.settings.setOllamaAvailableModels(localModels);
        WorkspaceProvisioner &workspace = WorkspaceProvisioner::shared();
        workspace.applyProxy(proxyBase, proxyBase ? std::optional<QString>(QStringLiteral("tok")) : std::nullopt);
        workspace.setAllowedModels(proxyBase ? QStringList{QStringLiteral("gpt-5.4")} : QStringList());
        const auto leaveWorkspace = qScopeGuard([&] {
            workspace.applyProxy(std::nullopt, std::nullopt);
            workspace.setAllowedModels({});
        });

        EmptyStateModel model;
        model.setViewModel(engine.viewModel.get());
        AIProviderPicker step;
        step.setStore(&engine.settings);
        step.setWorkspace(&workspace);
        QCOMPARE(step.isConfigured(), ready);
        QCOMPARE(model.greeting() != EmptyStateModel::Greeting::AddApiKey, ready);
        QCOMPARE(engine.settings.hasConfiguredProvider(), ready);
    }

    // One card per configured connector, in a fixed order; Notion needs its key alone.
    void connectorCards()
    {
        EngineHarness engine;
        EmptyStateModel model;
        model.setViewModel(engine.viewModel.get());
        QVERIFY(model.platforms().isEmpty());
        engine.settings.setNotionApiKey(QStringLiteral("secret_notion"));
        model.appeared();
        QCOMPARE(model.platforms().size(), 1);
        const QVariantMap notion = model.platforms().first().toMap();
        QCOMPARE(notion.value(QStringLiteral("title")).toString(), QStringLiteral("Notion"));
        QCOMPARE(notion.value(QStringLiteral("icon")).toString(), QStringLiteral("doc.text"));
        QCOMPARE(notion.value(QStringLiteral("prompts")).toStringList().size(), 4);
    }

    void promptsAndRecentChatsAct()
    {
        EngineHarness engine;
        EmptyStateModel model;
        model.setViewModel(engine.viewModel.get());
        model.suggest(QStringLiteral("Find my Q4 planning page"));
        QCOMPARE(engine.viewModel->inputText(), QStringLiteral("Find my Q4 planning page"));
        QCOMPARE(engine.service->requests().size(), 0);

        const ChatThread chat = savedChat(QStringLiteral("Harbor plan"), noon);
        engine.threads.save(chat);
        QCOMPARE(model.recent()->count(), 1);
        model.selectThread(QStringLiteral("not an id"));
        model.selectThread(chat.id.toString(QUuid::WithoutBraces));
        QTRY_COMPARE(engine.activeChatId(), chat.id);
    }

    // Six of the newest chats, newest first, with how long ago each changed against the clock
    // given; the dates follow the clock at each refresh.
    void sixRecentChatsWithRelativeDates()
    {
        EngineHarness engine;
        // After the chats the other tests saved in this process's data folder.
        const QDateTime later = noon.addDays(30);
        for (int i = 0; i < 10; ++i)
            engine.threads.save(savedChat(QStringLiteral("Chat %1").arg(i), later.addSecs(-3600LL * 24 * i - 300)));
        RecentThreadsModel model;
        QAbstractItemModelTester tester(&model, QAbstractItemModelTester::FailureReportingMode::QtTest);
        QDateTime now = later;
        model.setClock([&now] { return now; });
        model.setThreadStore(&engine.threads);
        QCOMPARE(model.count(), RecentThreadsModel::limit);
        QCOMPARE(column(model, RecentThreadsModel::TitleRole),
                 (QStringList{QStringLiteral("Chat 0"), QStringLiteral("Chat 1"), QStringLiteral("Chat 2"),
                              QStringLiteral("Chat 3"), QStringLiteral("Chat 4"), QStringLiteral("Chat 5")}));
        QCOMPARE(
            column(model, RecentThreadsModel::DateRole),
            (QStringList{QStringLiteral("5 minutes ago"), QStringLiteral("yesterday"), QStringLiteral("2 days ago"),
                         QStringLiteral("3 days ago"), QStringLiteral("4 days ago"), QStringLiteral("5 days ago")}));

        QSignalSpy refreshed(&model, &QAbstractItemModel::dataChanged);
        now = later.addSecs(2 * 3600);
        model.setRefreshInterval(20);
        QVERIFY(refreshed.wait(10000));
        QCOMPARE(refreshed.first().at(0).toModelIndex().row(), 0);
        QCOMPARE(refreshed.first().at(1).toModelIndex().row(), 5);
        QCOMPARE(model.index(0, 0).data(RecentThreadsModel::DateRole).toString(), QStringLiteral("2 hours ago"));

        // A chat changed now comes first.
        engine.threads.save(savedChat(QStringLiteral("Fresh"), now));
        QCOMPARE(model.index(0, 0).data(RecentThreadsModel::TitleRole).toString(), QStringLiteral("Fresh"));
        QCOMPARE(model.count(), RecentThreadsModel::limit);
    }
};

QTEST_MAIN(TestEmptyStateModel)
#include "tst_emptystatemodel.moc"
