#include "compressedreplies.h"
#include "fakehttpserver.h"
#include "keychainhelper.h"
#include "modelcatalogue.h"
#include "offlinedefaults.h"
#include "settingsstore.h"
#include "userdefaults.h"

#include <QCoroNetworkReply>
#include <QCoroSignal>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QNetworkAccessManager>
#include <QNetworkProxy>
#include <QNetworkReply>
#include <QTcpServer>
#include <QTemporaryDir>
#include <QtTest>

#include <memory>

// The model lists against a loopback server, with the real settings store, defaults file and
// keyring (run under scripts/with-secret-service).
namespace {

QStringList g_messages;

void recordMessage(QtMsgType, const QMessageLogContext &, const QString &message)
{
    g_messages.append(message);
}

// Everything logged while it lives.
class LogRecorder {
public:
    LogRecorder() : m_previous(qInstallMessageHandler(recordMessage))
    {
        g_messages.clear();
    }
    ~LogRecorder()
    {
        qInstallMessageHandler(m_previous);
    }
    QStringList messages() const
    {
        return g_messages;
    }

private:
    QtMessageHandler m_previous;
};

const char *keyProperty(AIBackend backend)
{
    switch (backend) {
    case AIBackend::claude:
        return "claudeApiKey";
    case AIBackend::openai:
        return "openAIApiKey";
    case AIBackend::gemini:
        return "geminiApiKey";
    case AIBackend::grok:
        return "grokApiKey";
    case AIBackend::groq:
        return "groqApiKey";
    case AIBackend::ollama:
        break;
    }
    return "";
}

QString modelKey(AIBackend backend)
{
    return QString::fromLatin1(keyProperty(backend)).replace(QLatin1String("ApiKey"), QLatin1String("Model"));
}

void onModelChanged(SettingsStore *settings, AIBackend backend, std::function<void()> slot)
{
    switch (backend) {
    case AIBackend::claude:
        QObject::connect(settings, &SettingsStore::claudeModelChanged, slot);
        break;
    case AIBackend::openai:
        QObject::connect(settings, &SettingsStore::openAIModelChanged, slot);
        break;
    case AIBackend::gemini:
        QObject::connect(settings, &SettingsStore::geminiModelChanged, slot);
        break;
    case AIBackend::grok:
        QObject::connect(settings, &SettingsStore::grokModelChanged, slot);
        break;
    case AIBackend::groq:
        QObject::connect(settings, &SettingsStore::groqModelChanged, slot);
        break;
    case AIBackend::ollama:
        QObject::connect(settings, &SettingsStore::ollamaModelChanged, slot);
        break;
    }
}

QByteArray listBody(const char *field, const QStringList &ids)
{
    QJsonArray list;
    for (const QString &id : ids)
        list.append(QJsonObject{{QStringLiteral("id"), id}, {QStringLiteral("object"), "model"}});
    return QJsonDocument(QJsonObject{{QString::fromLatin1(field), list}}).toJson();
}

QJsonObject geminiModel(const QJsonValue &name, const QJsonValue &methods)
{
    return QJsonObject{{QStringLiteral("name"), name}, {QStringLiteral("supportedGenerationMethods"), methods}};
}

QByteArray geminiBody(const QJsonArray &models)
{
    return QJsonDocument(QJsonObject{{QStringLiteral("models"), models}}).toJson();
}

const QJsonArray kGenerates{QStringLiteral("generateContent"), QStringLiteral("countTokens")};

quint16 closedPort()
{
    QTcpServer server;
    server.listen(QHostAddress::LocalHost);
    return server.serverPort();
}

// A minimal client for the local server's two probes, enough to drive the refresh.
QCoro::Task<QStringList> listLocalModels(QString baseURL)
{
    QNetworkAccessManager network;
    std::unique_ptr<QNetworkReply> reply(network.get(QNetworkRequest(QUrl(baseURL + "/api/tags"))));
    co_await qCoro(reply.get()).waitForFinished();
    QStringList names;
    if (reply->error() != QNetworkReply::NoError)
        co_return names;
    const QJsonArray models
        = QJsonDocument::fromJson(reply->readAll()).object().value(QLatin1String("models")).toArray();
    for (const QJsonValue &model : models)
        names.append(model.toObject().value(QLatin1String("name")).toString());
    co_return names;
}

QCoro::Task<std::optional<QStringList>> localCapabilities(QString model, QString baseURL)
{
    QNetworkAccessManager network;
    QNetworkRequest request(QUrl(baseURL + "/api/show"));
    request.setHeader(QNetworkRequest::ContentTypeHeader, "application/json");
    const QByteArray body = QJsonDocument(QJsonObject{{QStringLiteral("model"), model}}).toJson();
    std::unique_ptr<QNetworkReply> reply(network.post(request, body));
    co_await qCoro(reply.get()).waitForFinished();
    if (reply->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt() != 200)
        co_return std::nullopt;
    const QJsonValue capabilities
        = QJsonDocument::fromJson(reply->readAll()).object().value(QLatin1String("capabilities"));
    if (!capabilities.isArray())
        co_return std::nullopt;
    QStringList names;
    for (const QJsonValue &name : capabilities.toArray())
        names.append(name.toString());
    co_return names;
}

// Holds every capability probe until all of them have started.
class Gate : public QObject {
    Q_OBJECT
public:
    int expected = 0;
    int started = 0;
    int timedOut = 0;
Q_SIGNALS:
    void opened();
};

Gate *g_gate = nullptr;

QCoro::Task<QStringList> threeLocalModels(QString)
{
    co_return QStringList{"qwen3:8b", "phi4:14b", "llama3.2:3b"};
}

QCoro::Task<std::optional<QStringList>> gatedCapabilities(QString, QString)
{
    Gate *gate = g_gate;
    if (++gate->started == gate->expected) {
        Q_EMIT gate->opened();
    } else {
        const auto opened = co_await qCoro(gate, &Gate::opened, std::chrono::seconds(10));
        if (!opened)
            ++gate->timedOut;
    }
    co_return std::nullopt;
}

QByteArray tagsBody(const QStringList &names)
{
    QJsonArray models;
    for (const QString &name : names)
        models.append(QJsonObject{{QStringLiteral("name"), name}});
    return QJsonDocument(QJsonObject{{QStringLiteral("models"), models}}).toJson();
}

}  // namespace

class TestModelCatalogue : public QObject {
    Q_OBJECT

    std::unique_ptr<QTemporaryDir> m_dir;
    std::unique_ptr<UserDefaults> m_defaults;
    std::unique_ptr<FakeHttpServer> m_server;

    std::unique_ptr<SettingsStore> makeStore()
    {
        return std::make_unique<SettingsStore>(*m_defaults);
    }

    void listFrom(AIBackend backend, const QString &baseURL)
    {
        m_defaults->setString(ModelCatalogue::baseURLKey(backend), baseURL);
    }

    // A store whose key for `backend` is set, the list of `backend` then served by `baseURL`.
    std::unique_ptr<SettingsStore> storeWithKey(AIBackend backend, const QString &key, const QString &baseURL)
    {
        auto settings = makeStore();
        settings->setProperty(keyProperty(backend), key);  // offline yet: fetches nothing
        listFrom(backend, baseURL);
        return settings;
    }

private Q_SLOTS:
    void initTestCase()
    {
        keepOffline(UserDefaults::standard());
        QNetworkProxy::setApplicationProxy(QNetworkProxy::NoProxy);
    }

    void init()
    {
        for (const QString &account : SettingsStore::credentialAccounts)
            QVERIFY(KeychainHelper::save(QString(), account));
        m_dir = std::make_unique<QTemporaryDir>();
        m_defaults = std::make_unique<UserDefaults>(m_dir->filePath(QStringLiteral("Velnora.conf")));
        keepOffline(*m_defaults);
        m_server = std::make_unique<FakeHttpServer>();
        QVERIFY(m_server->isListening());
    }

    void listsAreFilteredAndSorted_data()
    {
        QTest::addColumn<AIBackend>("backend");
        QTest::addColumn<QByteArray>("body");
        QTest::addColumn<QStringList>("expected");

        QTest::newRow("anthropic") << AIBackend::claude
                                   << listBody("data", {"claude-sonnet-4-6", "claude-haiku-4-5", "gpt-4o", "Claude-x"})
                                   << QStringList{"claude-haiku-4-5", "claude-sonnet-4-6"};
        QTest::newRow("code-point order, not the locale's")
            << AIBackend::claude << listBody("data", {"claude-a", "claude-Z", "claude-3"})
            << QStringList{"claude-3", "claude-Z", "claude-a"};
        QTest::newRow("openai keeps gpt-5 and chatgpt")
            << AIBackend::openai
            << listBody("data",
                        {"gpt-5.4", "gpt-4o-mini", "gpt-4o", "chatgpt-4o-latest", "o3-mini", "o1", "o4-mini",
                         "gpt-3.5-turbo", "dall-e-3", "whisper-1", "GPT-4o", "text-embedding-3-small"})
            << QStringList{"chatgpt-4o-latest", "gpt-3.5-turbo", "gpt-4o", "gpt-4o-mini", "gpt-5.4", "o1",
                           "o3-mini",           "o4-mini"};
        QTest::newRow("xai") << AIBackend::grok << listBody("data", {"grok-4", "grok-3-mini", "aurora", "Grok-2"})
                             << QStringList{"grok-3-mini", "grok-4"};
        QTest::newRow("groq passes every id")
            << AIBackend::groq << listBody("data", {"whisper-large-v3", "llama-guard-4-12b", "llama-3.3-70b-versatile"})
            << QStringList{"llama-3.3-70b-versatile", "llama-guard-4-12b", "whisper-large-v3"};
        QTest::newRow("entries without a text id are skipped")
            << AIBackend::groq << QByteArray(R"({"data": [{"id": 7}, {"object": "model"}, {"id": "b"}, {"id": "a"}]})")
            << QStringList{"a", "b"};
        QTest::newRow("one entry that is not an object spoils the list")
            << AIBackend::groq << QByteArray(R"({"data": [{"id": "a"}, "b"]})") << QStringList();
        QTest::newRow("list field not an array")
            << AIBackend::claude << QByteArray(R"({"data": {"id": "claude-x"}})") << QStringList();
        QTest::newRow("not JSON") << AIBackend::claude << QByteArray("<html>busy</html>") << QStringList();
        QTest::newRow("top level is an array")
            << AIBackend::claude << QByteArray(R"([{"id": "claude-x"}])") << QStringList();
        QTest::newRow("gemini's list field is another")
            << AIBackend::gemini << listBody("data", {"gemini-2.5-pro"}) << QStringList();

        const QJsonArray gemini{
            geminiModel("models/gemini-2.5-flash", kGenerates),
            geminiModel("gemini-2.0-pro", QJsonArray{"generateContent"}),
            geminiModel("models/gemini-embedding-001", QJsonArray{"embedContent"}),
            geminiModel("models/text-bison-001", kGenerates),
            geminiModel("models/gemini-mixed", QJsonArray{"generateContent", 3}),
            geminiModel("models/gemini-text", "generateContent"),
            geminiModel(42, kGenerates),
            geminiModel("models/gemini-case", QJsonArray{"GenerateContent"}),
            QJsonObject{{"name", "models/gemini-no-methods"}},
        };
        QTest::newRow("gemini") << AIBackend::gemini << geminiBody(gemini)
                                << QStringList{"gemini-2.0-pro", "gemini-2.5-flash"};
    }

    void listsAreFilteredAndSorted()
    {
        QFETCH(AIBackend, backend);
        QFETCH(QByteArray, body);
        QFETCH(QStringList, expected);
        QCOMPARE(ModelCatalogue::modelIds(backend, body), expected);
    }

    void repairsOnlyAMissingModel_data()
    {
        QTest::addColumn<AIBackend>("backend");
        QTest::addColumn<QStringList>("models");
        QTest::addColumn<QString>("current");
        QTest::addColumn<QString>("expected");  // empty: left alone

        QTest::newRow("listed") << AIBackend::claude << QStringList{"claude-haiku-4-5", "claude-opus-4-6"}
                                << "claude-opus-4-6"
                                << "";
        QTest::newRow("missing: first id")
            << AIBackend::claude << QStringList{"claude-haiku-4-5", "claude-sonnet-4-5"} << "claude-opus-4-6"
            << "claude-haiku-4-5";
        QTest::newRow("missing: the built-in default when listed")
            << AIBackend::claude << QStringList{"claude-haiku-4-5", "claude-sonnet-4-6"} << "claude-opus-3"
            << "claude-sonnet-4-6";
        QTest::newRow("empty counts as missing") << AIBackend::grok << QStringList{"grok-3", "grok-4"} << ""
                                                 << "grok-4";
        QTest::newRow("exact match only")
            << AIBackend::groq << QStringList{"llama-3.1-8b-instant"} << "LLAMA-3.1-8B-INSTANT"
            << "llama-3.1-8b-instant";
        QTest::newRow("an empty list repairs nothing") << AIBackend::groq << QStringList() << "x"
                                                       << "";
        // "chatgpt-" sorts first but is the chat product's model.
        QTest::newRow("openai: a gpt- id over a chatgpt- one")
            << AIBackend::openai << QStringList{"chatgpt-4o-latest", "gpt-4.1", "o3"} << "gpt-3"
            << "gpt-4.1";
        QTest::newRow("openai: chatgpt- when no gpt- id is listed")
            << AIBackend::openai << QStringList{"chatgpt-4o-latest", "o3"} << "gpt-3"
            << "chatgpt-4o-latest";
    }

    void repairsOnlyAMissingModel()
    {
        QFETCH(AIBackend, backend);
        QFETCH(QStringList, models);
        QFETCH(QString, current);
        QFETCH(QString, expected);
        QCOMPARE(ModelCatalogue::repairedModel(backend, models, current).value_or(QString()), expected);
    }

    void aFetchReplacesTheListThenRepairs_data()
    {
        QTest::addColumn<AIBackend>("backend");
        QTest::addColumn<QByteArray>("body");
        QTest::addColumn<QString>("chosen");
        QTest::addColumn<QStringList>("expectedList");
        QTest::addColumn<QString>("expectedModel");
        QTest::addColumn<QString>("path");
        QTest::addColumn<QByteArray>("header");
        QTest::addColumn<QByteArray>("headerValue");

        QTest::newRow("anthropic") << AIBackend::claude
                                   << listBody("data", {"claude-sonnet-4-5", "claude-haiku-4-5", "gpt-4o"})
                                   << "claude-opus-4-6" << QStringList{"claude-haiku-4-5", "claude-sonnet-4-5"}
                                   << "claude-haiku-4-5"
                                   << "/v1/models?limit=100" << QByteArray("x-api-key") << QByteArray("sk-test");
        QTest::newRow("openai keeps a listed gpt-5 model")
            << AIBackend::openai << listBody("data", {"gpt-5.4", "gpt-4o-mini", "gpt-4o"}) << "gpt-5.4"
            << QStringList{"gpt-4o", "gpt-4o-mini", "gpt-5.4"} << "gpt-5.4"
            << "/v1/models" << QByteArray("Authorization") << QByteArray("Bearer sk-test");
        QTest::newRow("gemini falls back to the built-in default")
            << AIBackend::gemini
            << geminiBody(
                   {geminiModel("models/gemini-2.5-flash", kGenerates), geminiModel("models/gemini-3-pro", kGenerates)})
            << "gemini-1.5-pro" << QStringList{"gemini-2.5-flash", "gemini-3-pro"} << "gemini-3-pro"
            << "/v1beta/models" << QByteArray("x-goog-api-key") << QByteArray("sk-test");
        QTest::newRow("xai") << AIBackend::grok << listBody("data", {"grok-4", "grok-3"}) << "grok-code-fast-1"
                             << QStringList{"grok-3", "grok-4"} << "grok-4"
                             << "/v1/models" << QByteArray("Authorization") << QByteArray("Bearer sk-test");
        QTest::newRow("groq keeps a listed model")
            << AIBackend::groq << listBody("data", {"whisper-large-v3", "llama-3.1-8b-instant"})
            << "llama-3.1-8b-instant" << QStringList{"llama-3.1-8b-instant", "whisper-large-v3"}
            << "llama-3.1-8b-instant"
            << "/openai/v1/models" << QByteArray("Authorization") << QByteArray("Bearer sk-test");
    }

    void aFetchReplacesTheListThenRepairs()
    {
        QFETCH(AIBackend, backend);
        QFETCH(QByteArray, body);
        QFETCH(QString, chosen);
        QFETCH(QStringList, expectedList);
        QFETCH(QString, expectedModel);
        QFETCH(QString, path);
        QFETCH(QByteArray, header);
        QFETCH(QByteArray, headerValue);

        m_defaults->setString(modelKey(backend), chosen);
        const auto settings = storeWithKey(backend, QStringLiteral("sk-test"), m_server->baseUrl());
        // The list is published before the model is repaired.
        QStringList listWhenModelChanged;
        onModelChanged(settings.get(), backend, [&] { listWhenModelChanged = settings->availableModels(backend); });
        m_server->enqueue(FakeResponse::reply(200, body));

        QCoro::waitFor(settings->modelCatalogue().fetchModels(backend));

        QCOMPARE(settings->availableModels(backend), expectedList);
        QCOMPARE(settings->model(backend), expectedModel);
        QCOMPARE(m_defaults->string(modelKey(backend)), std::optional<QString>(expectedModel));
        if (expectedModel != chosen)
            QCOMPARE(listWhenModelChanged, expectedList);

        QCOMPARE(m_server->requests().size(), 1);
        const RecordedRequest &request = m_server->requests().first();
        QCOMPARE(request.method, QByteArray("GET"));
        QCOMPARE(QString::fromUtf8(request.target), path);
        QCOMPARE(request.header(header), headerValue);
        if (backend == AIBackend::claude)
            QCOMPARE(request.header("anthropic-version"), QByteArray("2023-06-01"));
        QVERIFY(!request.target.contains("sk-test"));
    }

    void aFailedFetchChangesNothingAndLogsNothing_data()
    {
        QTest::addColumn<int>("status");
        QTest::addColumn<QByteArray>("body");
        QTest::addColumn<QString>("how");  // "reply", "refused", "silent"
        QTest::addColumn<QString>("key");

        const QString key = QStringLiteral("sk-test");
        QTest::newRow("rejected key") << 401
                                      << QByteArray(R"({"type":"error","error":{"type":"authentication_error"}})")
                                      << "reply" << key;
        QTest::newRow("not JSON") << 200 << QByteArray("Service Unavailable") << "reply" << key;
        QTest::newRow("nothing passes the filter") << 200 << listBody("data", {"gpt-4o", "Claude-x"}) << "reply" << key;
        QTest::newRow("an entry that is not an object")
            << 200 << QByteArray(R"({"data": [{"id": "claude-x"}, null]})") << "reply" << key;
        QTest::newRow("cut off mid-body") << 200 << QByteArray(R"({"data": [{"id": "claude-x"}]})") << "cut" << key;
        QTest::newRow("nobody listening") << 0 << QByteArray() << "refused" << key;
        QTest::newRow("silent server") << 0 << QByteArray() << "silent" << key;
        QTest::newRow("a body that is not the gzip it says") << 200 << QByteArray() << "undecodable" << key;
    }

    void aFailedFetchChangesNothingAndLogsNothing()
    {
        QFETCH(int, status);
        QFETCH(QByteArray, body);
        QFETCH(QString, how);
        QFETCH(QString, key);

        const QString base = how == QLatin1String("refused") ? QStringLiteral("http://127.0.0.1:%1").arg(closedPort())
                                                             : m_server->baseUrl();
        const auto settings = storeWithKey(AIBackend::claude, key, base);
        settings->modelCatalogue().setRequestTimeout(300);
        if (how == QLatin1String("reply")) {
            m_server->enqueue(FakeResponse::reply(status, body));
        } else if (how == QLatin1String("cut")) {
            FakeResponse cut = FakeResponse::reply(200, body.left(body.size() / 2));
            cut.contentLength = body.size();
            m_server->enqueue(cut.endingWith(FakeResponse::Ending::Cut));
        } else if (how == QLatin1String("undecodable")) {
            m_server->enqueue(CompressedReplies::notGzip());
        } else if (how == QLatin1String("silent")) {
            m_server->enqueue(FakeResponse::stream({}).endingWith(FakeResponse::Ending::Stall));
        }
        QSignalSpy listChanged(settings.get(), &SettingsStore::claudeAvailableModelsChanged);
        QSignalSpy modelChanged(settings.get(), &SettingsStore::claudeModelChanged);

        {
            LogRecorder log;
            QCoro::waitFor(settings->fetchClaudeModels());
            QCOMPARE(log.messages(), QStringList());
        }
        if (how != QLatin1String("refused"))
            QCOMPARE(m_server->requests().size(), 1);
        QCOMPARE(listChanged.size(), 0);
        QCOMPARE(modelChanged.size(), 0);
        QCOMPARE(settings->claudeAvailableModels(), SettingsStore::builtinAvailableModels(AIBackend::claude));
        QCOMPARE(settings->claudeModel(), SettingsStore::defaultModel(AIBackend::claude));
        QVERIFY(!m_defaults->contains(QStringLiteral("claudeModel")));
    }

    void keysThatCannotBeSentSendNothing_data()
    {
        QTest::addColumn<AIBackend>("backend");
        QTest::addColumn<QString>("key");
        QTest::newRow("empty key") << AIBackend::claude << QString();
        QTest::newRow("line break in a gemini key") << AIBackend::gemini << "AIza\r\nX-Evil: 1";
        QTest::newRow("non-ASCII key") << AIBackend::openai << "sk-ключ";
    }

    void keysThatCannotBeSentSendNothing()
    {
        QFETCH(AIBackend, backend);
        QFETCH(QString, key);
        const auto settings = storeWithKey(backend, key, m_server->baseUrl());
        m_server->enqueue(FakeResponse::reply(200, listBody("data", {"gpt-4o"})));
        QCoro::waitFor(settings->modelCatalogue().fetchModels(backend));
        QVERIFY(m_server->requests().isEmpty());
        QCOMPARE(settings->availableModels(backend), SettingsStore::builtinAvailableModels(backend));
    }

    void anEmptyBaseURLFetchesNothing()
    {
        const auto settings = storeWithKey(AIBackend::groq, QStringLiteral("gsk"), QString());
        m_server->enqueue(FakeResponse::reply(200, listBody("data", {"a"})));
        QCoro::waitFor(settings->fetchGroqModels());
        QVERIFY(m_server->requests().isEmpty());
        QCOMPARE(settings->groqAvailableModels(), SettingsStore::builtinAvailableModels(AIBackend::groq));
    }

    void listsAreFetchedAtStartAndWhenAKeyIsSet()
    {
        // At start: only the backends whose key is stored.
        QVERIFY(KeychainHelper::save(QStringLiteral("sk-ant"), QStringLiteral("claudeApiKey")));
        for (AIBackend backend : allAIBackends()) {
            if (backend != AIBackend::ollama)
                listFrom(backend, m_server->baseUrl());
        }
        m_server->enqueue(QStringLiteral("/v1/models"),
                          FakeResponse::reply(200, listBody("data", {"claude-opus-4-6", "claude-3"})));
        const auto settings = makeStore();
        QTRY_COMPARE(settings->claudeAvailableModels(), (QStringList{"claude-3", "claude-opus-4-6"}));
        QCOMPARE(m_server->requests().size(), 1);
        QCOMPARE(m_server->requests().first().header("x-api-key"), QByteArray("sk-ant"));
        QCOMPARE(settings->claudeModel(), QStringLiteral("claude-3"));

        // On every assignment of a non-empty key.
        m_server->enqueue(QStringLiteral("/openai/v1/models"),
                          FakeResponse::reply(200, listBody("data", {"llama-4-scout"})));
        settings->setGroqApiKey(QStringLiteral("gsk"));
        QTRY_COMPARE(settings->groqAvailableModels(), QStringList{"llama-4-scout"});
        QCOMPARE(settings->groqModel(), QStringLiteral("llama-4-scout"));
        settings->setGroqApiKey(QString());
        QCOMPARE(m_server->requests().size(), 2);
    }

    // An answer for a key the user has since replaced, or that a newer fetch overtook, is dropped.
    void anAnswerForAReplacedKeyIsDropped()
    {
        auto settings = storeWithKey(AIBackend::claude, QStringLiteral("sk-ant-par"), m_server->baseUrl());
        m_server->enqueue(
            QStringLiteral("/v1/models"),
            FakeResponse::stream({}, 0, "application/json").thenHeld(listBody("data", {"claude-partial"})));
        settings->fetchClaudeModels();
        QTRY_COMPARE(m_server->heldCount(), 1);

        m_server->enqueue(QStringLiteral("/v1/models"), FakeResponse::reply(200, listBody("data", {"claude-whole"})));
        settings->setClaudeApiKey(QStringLiteral("sk-ant-partial-and-whole"));
        QTRY_COMPARE(settings->claudeAvailableModels(), QStringList{"claude-whole"});
        QCOMPARE(m_server->requests().last().header("x-api-key"), QByteArray("sk-ant-partial-and-whole"));

        m_server->release();
        QTRY_COMPARE(m_server->pendingResponses(), 0);
        QTest::qWait(200);
        QCOMPARE(settings->claudeAvailableModels(), QStringList{"claude-whole"});
        QCOMPARE(settings->claudeModel(), QStringLiteral("claude-whole"));

        // The same key fetched twice: only the later answer counts.
        m_server->enqueue(QStringLiteral("/v1/models"),
                          FakeResponse::stream({}, 0, "application/json").thenHeld(listBody("data", {"claude-old"})));
        settings->fetchClaudeModels();
        QTRY_COMPARE(m_server->heldCount(), 1);
        m_server->enqueue(QStringLiteral("/v1/models"), FakeResponse::reply(200, listBody("data", {"claude-new"})));
        settings->fetchClaudeModels();
        QTRY_COMPARE(settings->claudeAvailableModels(), QStringList{"claude-new"});
        m_server->release();
        QTRY_COMPARE(m_server->pendingResponses(), 0);
        QTest::qWait(200);
        QCOMPARE(settings->claudeAvailableModels(), QStringList{"claude-new"});
    }

    // The local models listed for an address the user has since changed are not taken.
    void aLocalListForAnOldAddressIsDropped()
    {
        const auto settings = makeStore();
        settings->setOllamaBaseURL(m_server->baseUrl());
        settings->modelCatalogue().setLocalServerProbes({listLocalModels, {}});
        m_server->enqueue(QStringLiteral("/api/tags"),
                          FakeResponse::stream({}, 0, "application/json").thenHeld(tagsBody({"llama3.2:3b"})));
        settings->refreshOllamaModels();
        QTRY_COMPARE(m_server->heldCount(), 1);
        settings->setOllamaBaseURL(QStringLiteral("http://127.0.0.1:%1").arg(FakeHttpServer::closedPort()));
        m_server->release();
        QTRY_COMPARE(m_server->pendingResponses(), 0);
        QTest::qWait(200);
        QCOMPARE(settings->ollamaAvailableModels(), QStringList());
        QCOMPARE(settings->ollamaModel(), QString());
    }

    void aStoreGoneBeforeTheAnswerIsLeftAlone()
    {
        auto settings = storeWithKey(AIBackend::claude, QStringLiteral("sk"), m_server->baseUrl());
        FakeResponse late = FakeResponse::reply(200, listBody("data", {"claude-x"}));
        late.chunks.first().delayMs = 200;
        m_server->enqueue(late);
        settings->fetchClaudeModels();
        QTRY_COMPARE(m_server->requests().size(), 1);
        settings.reset();
        QTest::qWait(400);  // the answer arrives with nobody to take it
    }

    void nameRule_data()
    {
        QTest::addColumn<QString>("name");
        QTest::addColumn<bool>("supportsTools");
        QTest::newRow("gemma 4") << "gemma4:12b-it-qat" << true;
        QTest::newRow("gemma-4") << "Gemma-4-E4B" << true;
        QTest::newRow("gemma:4") << "library/gemma:4b" << true;
        QTest::newRow("gemma 3") << "gemma3:27b" << false;
        QTest::newRow("gemma beats the last list") << "gemma3-llama3.1-merge" << false;
        QTest::newRow("llama 3.2, any case") << "LLaMA3.2:3B" << true;
        QTest::newRow("llama 3") << "llama3:8b" << false;
        QTest::newRow("phi inside a word") << "dolphin-mixtral:8x7b" << false;
        QTest::newRow("tinyllama") << "tinyllama-llama3.1" << false;
        QTest::newRow("deepseek-coder with a colon") << "deepseek-coder:6.7b" << false;
        QTest::newRow("deepseek-coder without one") << "deepseek-coder-v2-qwen2.5" << true;
        QTest::newRow("deepseek-coder-v2 alone") << "deepseek-coder-v2:16b" << false;
        QTest::newRow("qwen3") << "qwen3:30b-a3b" << true;
        QTest::newRow("granite") << "ibm/granite3.3:8b" << true;
        QTest::newRow("hermes") << "nous-hermes2" << true;
        QTest::newRow("unknown") << "starcoder2:3b" << false;
    }

    void nameRule()
    {
        QFETCH(QString, name);
        QFETCH(bool, supportsTools);
        QCOMPARE(ModelCatalogue::nameSuggestsToolSupport(name), supportsTools);
    }

    void localRefresh_data()
    {
        QTest::addColumn<QStringList>("installed");
        QTest::addColumn<int>("showStatus");  // the same answer for every model
        QTest::addColumn<QByteArray>("showBody");
        QTest::addColumn<QString>("chosen");
        QTest::addColumn<QStringList>("toolCapable");
        QTest::addColumn<QString>("expectedModel");

        const QStringList pair{"gemma3:27b", "llama3.2:3b"};
        QTest::newRow("no answers: the name decides, an unlisted model moves")
            << pair << 404 << QByteArray(R"({"error":"not found"})") << "mistral:7b" << QStringList{"llama3.2:3b"}
            << "llama3.2:3b";
        QTest::newRow("an empty model moves too")
            << pair << 404 << QByteArray() << "" << QStringList{"llama3.2:3b"} << "llama3.2:3b";
        QTest::newRow("a listed model stays, capable or not")
            << pair << 404 << QByteArray() << "gemma3:27b" << QStringList{"llama3.2:3b"} << "gemma3:27b";
        QTest::newRow("the server's answer beats the name")
            << QStringList{"llama3.2:3b"} << 200 << QByteArray(R"({"capabilities":["completion"]})") << ""
            << QStringList() << "llama3.2:3b";
        QTest::newRow("the server says tools") << QStringList{"starcoder2:3b", "phi4:14b"} << 200
                                               << QByteArray(R"({"capabilities":["completion","tools"]})") << "gone:1b"
                                               << QStringList{"phi4:14b", "starcoder2:3b"} << "starcoder2:3b";
        QTest::newRow("an answer without capabilities counts as none")
            << QStringList{"qwen3:8b"} << 200 << QByteArray(R"({"details":{}})") << "" << QStringList{"qwen3:8b"}
            << "qwen3:8b";
        QTest::newRow("nothing capable: the first listed")
            << QStringList{"phi3:mini", "gemma3:4b"} << 500 << QByteArray() << "llama3.2:3b" << QStringList()
            << "phi3:mini";
    }

    void localRefresh()
    {
        QFETCH(QStringList, installed);
        QFETCH(int, showStatus);
        QFETCH(QByteArray, showBody);
        QFETCH(QString, chosen);
        QFETCH(QStringList, toolCapable);
        QFETCH(QString, expectedModel);

        m_defaults->setString(QStringLiteral("ollamaModel"), chosen);
        const auto settings = makeStore();
        settings->setOllamaBaseURL(m_server->baseUrl());
        settings->modelCatalogue().setLocalServerProbes({listLocalModels, localCapabilities});
        m_server->enqueue(QStringLiteral("/api/tags"), FakeResponse::reply(200, tagsBody(installed)));
        for (qsizetype i = 0; i < installed.size(); ++i)
            m_server->enqueue(QStringLiteral("/api/show"), FakeResponse::reply(showStatus, showBody));

        QCoro::waitFor(settings->refreshOllamaModels());

        QCOMPARE(settings->ollamaAvailableModels(), installed);
        QCOMPARE(settings->ollamaToolCapableModels(), QSet<QString>(toolCapable.cbegin(), toolCapable.cend()));
        QCOMPARE(settings->ollamaModel(), expectedModel);
        QCOMPARE(m_defaults->string(QStringLiteral("ollamaModel")).value_or(QString()), expectedModel);
        QVERIFY(settings->hasConfiguredProvider());

        QSet<QString> probed;
        for (const RecordedRequest &request : m_server->requests()) {
            if (request.path() == QLatin1String("/api/show"))
                probed.insert(QJsonDocument::fromJson(request.body).object().value("model").toString());
        }
        QCOMPARE(probed, QSet<QString>(installed.cbegin(), installed.cend()));
    }

    void anUnreachableLocalServerEmptiesTheLists()
    {
        m_defaults->setString(QStringLiteral("ollamaModel"), QStringLiteral("llama3.2:3b"));
        const auto settings = makeStore();
        settings->setOllamaAvailableModels({QStringLiteral("llama3.2:3b")});
        settings->setOllamaToolCapableModels({QStringLiteral("llama3.2:3b")});
        settings->setOllamaBaseURL(QStringLiteral("http://127.0.0.1:%1").arg(closedPort()));
        settings->modelCatalogue().setLocalServerProbes({listLocalModels, localCapabilities});

        QCoro::waitFor(settings->refreshOllamaModels());

        QVERIFY(settings->ollamaAvailableModels().isEmpty());
        QVERIFY(settings->ollamaToolCapableModels().isEmpty());
        QCOMPARE(settings->ollamaModel(), QStringLiteral("llama3.2:3b"));
        QVERIFY(!settings->hasConfiguredProvider());
    }

    void everyProbeStartsAtOnce()
    {
        Gate gate;
        gate.expected = 3;
        g_gate = &gate;
        const auto settings = makeStore();
        settings->modelCatalogue().setLocalServerProbes({threeLocalModels, gatedCapabilities});
        QCoro::waitFor(settings->refreshOllamaModels());
        g_gate = nullptr;
        QCOMPARE(gate.started, 3);
        QCOMPARE(gate.timedOut, 0);
        QCOMPARE(settings->ollamaToolCapableModels(), (QSet<QString>{"qwen3:8b", "llama3.2:3b"}));
        QCOMPARE(settings->ollamaModel(), QStringLiteral("qwen3:8b"));
    }

    void withoutProbesTheLocalListStays()
    {
        const auto settings = makeStore();
        settings->modelCatalogue().setLocalServerProbes({});
        settings->setOllamaAvailableModels({QStringLiteral("llama3.2:3b")});
        QCoro::waitFor(settings->refreshOllamaModels());
        QCOMPARE(settings->ollamaAvailableModels(), QStringList{"llama3.2:3b"});
    }
};

QTEST_GUILESS_MAIN(TestModelCatalogue)
#include "tst_modelcatalogue.moc"
