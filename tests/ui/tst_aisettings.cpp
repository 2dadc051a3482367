#include "fakehttpserver.h"
#include "keychainhelper.h"
#include "knowledgestore.h"
#include "labs.h"
#include "memorystore.h"
#include "modelcatalogue.h"
#include "offlinedefaults.h"
#include "quickitems.h"
#include "selectionaccess.h"
#include "settingsenvironment.h"
#include "settingssection.h"
#include "settingsstore.h"
#include "skillstore.h"
#include "uitestsetup.h"
#include "userdefaults.h"
#include "workspaceprovisioner.h"

#include <QCoroTask>
#include <QDBusConnection>
#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QNetworkProxy>
#include <QQmlComponent>
#include <QQmlEngine>
#include <QQuickItem>
#include <QQuickView>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QtQml/qqmlextensionplugin.h>
#include <QtQuickTest/quicktest.h>
#include <QtTest>

#include <memory>

Q_IMPORT_QML_PLUGIN(Velnora_SettingsPlugin)
Q_IMPORT_QML_PLUGIN(Velnora_AnswerPlugin)
Q_IMPORT_QML_PLUGIN(Velnora_ShellPlugin)

namespace {

QByteArray modelList(const QStringList &ids)
{
    QJsonArray data;
    for (const QString &id : ids)
        data.append(QJsonObject{{QStringLiteral("id"), id}});
    return QJsonDocument(QJsonObject{{QStringLiteral("data"), data}}).toJson();
}

QPoint center(const QQuickItem *item)
{
    return item->mapToScene(QPointF(item->width() / 2, item->height() / 2)).toPoint();
}

// A QML text made into a view at the settings' size, over real stores and the real keyring (the
// test runs in a private Secret Service), with the providers' model lists served by `server`.
struct Page {
    Page(const QByteArray &qml, FakeHttpServer &server)
        : ready(keepOffline(defaults) && serveLists(server)),
          settings(defaults),
          skills(defaults),
          labs(defaults),
          environment(settings, memories, knowledge, skills, labs, defaults,
                      std::make_unique<SelectionAccess>(DisplaySupport{}, QDBusConnection(QString())))
    {
        prepareQmlEngine(*view.engine());
        view.resize(760, 560);
        QQmlComponent component(view.engine());
        component.setData(qml, QUrl());
        root.reset(qobject_cast<QQuickItem *>(component.createWithInitialProperties({
            {QStringLiteral("environment"), QVariant::fromValue<QObject *>(&environment)},
            {QStringLiteral("section"), int(SettingsSection::Ai)},
        })));
        if (!root)
            qFatal("%s", qPrintable(component.errorString()));
        root->setParentItem(view.contentItem());
        root->setSize(QSizeF(view.size()));
        view.show();
        view.requestActivate();
    }

    bool serveLists(FakeHttpServer &server)
    {
        for (AIBackend backend : allAIBackends())
            defaults.setString(ModelCatalogue::baseURLKey(backend), server.baseUrl());
        defaults.setString(QStringLiteral("ollamaBaseURL"), server.baseUrl());
        return true;
    }
    bool shown()
    {
        return QTest::qWaitForWindowActive(&view);
    }
    QQuickItem *item(const QString &name) const
    {
        return findItem(root.get(), QLatin1String(name.toLatin1()));
    }
    bool click(QQuickItem *target)
    {
        if (!target || !QQuickTest::qWaitForPolish(&view))
            return false;
        QTest::mouseClick(&view, Qt::LeftButton, {}, center(target));
        return true;
    }

    QTemporaryDir dir;
    UserDefaults defaults{dir.filePath(QStringLiteral("Velnora.conf"))};
    bool ready;
    SettingsStore settings;
    MemoryStore memories;
    KnowledgeStore knowledge;
    SkillStore skills;
    Labs labs;
    SettingsEnvironment environment;
    QQuickView view;
    std::unique_ptr<QQuickItem> root;
};

const QByteArray aiPage = "import Velnora.Settings\n"
                          "SettingsView {}\n";
const QByteArray onboardingPicker = "import QtQuick\n"
                                    "import Velnora.Settings\n"
                                    "Item {\n"
                                    "    required property SettingsEnvironment environment\n"
                                    "    property int section\n"
                                    "    AIProviderPickerView {\n"
                                    "        width: 500\n"
                                    "        flat: true\n"
                                    "        settingsStore: parent.environment.settingsStore\n"
                                    "        workspace: parent.environment.workspace\n"
                                    "        refusals: parent.environment.credentialRefusals\n"
                                    "        localModelPulls: parent.environment.localModelPulls\n"
                                    "    }\n"
                                    "}\n";

// Each character as its own key press, as a person types.
void type(QWindow &window, const QString &text)
{
    for (const QChar c : text)
        QTest::keyClick(&window, c.toLatin1());
}

int requestsTo(const FakeHttpServer &server, const QString &path)
{
    int count = 0;
    for (const RecordedRequest &request : server.requests())
        count += request.path() == path ? 1 : 0;
    return count;
}

}  // namespace

class TestAISettings : public QObject {
    Q_OBJECT

    std::unique_ptr<FakeHttpServer> m_server;

private Q_SLOTS:
    void initTestCase()
    {
        prepareUiTests();
        QNetworkProxy::setApplicationProxy(QNetworkProxy::NoProxy);
    }

    void init()
    {
        for (const QString &account : SettingsStore::credentialAccounts)
            QVERIFY(KeychainHelper::save(QString(), account));
        m_server = std::make_unique<FakeHttpServer>();
        QVERIFY(m_server->isListening());
        // The local server lists no models unless a test says otherwise.
        m_server->setResponder([](const RecordedRequest &request) -> std::optional<FakeResponse> {
            if (request.path() == QLatin1String("/api/tags"))
                return FakeResponse::reply(200, R"({"models": []})");
            return std::nullopt;
        });
    }

    void cleanup()
    {
        WorkspaceProvisioner &workspace = WorkspaceProvisioner::shared();
        workspace.applyProxy(std::nullopt, std::nullopt);
        workspace.setAllowedModels({});
        workspace.setMembership(std::nullopt, std::nullopt);
    }

    // Typed character by character at a person's pace, with the real pause: the whole key is
    // stored once, in the keyring, and the model list is fetched once, with the whole key.
    void aTypedKeyIsStoredAndFetchedWithOnce()
    {
        Page page(aiPage, *m_server);
        QVERIFY(page.ready && page.shown());
        QVERIFY(page.click(page.item("backend.Claude")));
        QTRY_COMPARE(page.settings.selectedBackend(), AIBackend::claude);
        m_server->enqueue(QStringLiteral("/v1/models"),
                          FakeResponse::reply(200, modelList({"claude-opus-4-6", "claude-sonnet-4-6"})));

        QSignalSpy stored(&page.settings, &SettingsStore::claudeApiKeyChanged);
        QSignalSpy fetches(&page.settings, &SettingsStore::modelListRefreshRequested);
        QQuickItem *field = page.item("apiKeyField");
        QVERIFY(page.click(field));
        QTRY_VERIFY(field->hasActiveFocus());
        const QString key = QStringLiteral("sk-ant-api03-Zq8xY2");
        for (const QChar c : key)
            QTest::keyClick(&page.view, c.toLatin1(), Qt::NoModifier, 60);
        QCOMPARE(stored.count(), 0);  // nothing while typing goes on

        QTRY_COMPARE_WITH_TIMEOUT(stored.count(), 1, 5000);
        QCOMPARE(page.settings.claudeApiKey(), key);
        QCOMPARE(KeychainHelper::load(QStringLiteral("claudeApiKey")), key);
        QTRY_COMPARE(page.settings.claudeAvailableModels(), (QStringList{"claude-opus-4-6", "claude-sonnet-4-6"}));
        // Leaving the field ends the edit without storing or fetching again.
        QVERIFY(page.click(page.item("companyContextEditor")));
        QTest::qWait(1500);
        QCOMPARE(stored.count(), 1);
        QCOMPARE(fetches.count(), 1);
        QCOMPARE(requestsTo(*m_server, QStringLiteral("/v1/models")), 1);
        QCOMPARE(m_server->requests().last().header("x-api-key"), key.toLatin1());
        // The key lives in the keyring only.
        QFile file(page.dir.filePath(QStringLiteral("Velnora.conf")));
        QVERIFY(file.open(QIODevice::ReadOnly));
        QVERIFY(!file.readAll().contains(key.toLatin1()));
    }

    // The edit ends before the pause is over: stored at once, trimmed; blanks alone are no key.
    void leavingTheFieldStoresTheKeyTrimmed()
    {
        Page page(aiPage, *m_server);
        QVERIFY(page.ready && page.shown());
        QVERIFY(page.click(page.item("backend.Groq")));
        m_server->enqueue(QStringLiteral("/openai/v1/models"), FakeResponse::reply(200, modelList({"llama-4"})));
        QQuickItem *field = page.item("apiKeyField");
        QVERIFY(page.click(field));
        type(page.view, QStringLiteral("  gsk_123 "));
        QTest::keyClick(&page.view, Qt::Key_Return);
        QCOMPARE(page.settings.groqApiKey(), QStringLiteral("gsk_123"));
        QCOMPARE(KeychainHelper::load(QStringLiteral("groqApiKey")), QStringLiteral("gsk_123"));
        QTRY_COMPARE(page.settings.groqAvailableModels(), QStringList{"llama-4"});

        QVERIFY(page.click(field));
        QTest::keyClick(&page.view, 'a', Qt::ControlModifier);
        type(page.view, QStringLiteral("   "));
        QTest::keyClick(&page.view, Qt::Key_Return);
        QCOMPARE(page.settings.groqApiKey(), QString());
        QCOMPARE(KeychainHelper::load(QStringLiteral("groqApiKey")), QString());
    }

    // A key still being typed is kept when another backend is chosen or the page goes; each
    // backend's field shows its own key.
    void aPendingKeyIsNotLost()
    {
        auto page = std::make_unique<Page>(aiPage, *m_server);
        QVERIFY(page->ready && page->shown());
        QVERIFY(page->click(page->item("backend.Claude")));
        QVERIFY(page->click(page->item("apiKeyField")));
        type(page->view, QStringLiteral("sk-ant-1"));
        QVERIFY(page->click(page->item("backend.OpenAI")));
        QCOMPARE(page->settings.claudeApiKey(), QStringLiteral("sk-ant-1"));
        QTRY_COMPARE(page->item("apiKeyField")->property("text").toString(), QString());

        QVERIFY(page->click(page->item("apiKeyField")));
        type(page->view, QStringLiteral("sk-proj-2"));
        QVERIFY(page->click(page->item("backend.Claude")));
        QTRY_COMPARE(page->item("apiKeyField")->property("text").toString(), QStringLiteral("sk-ant-1"));
        QCOMPARE(page->settings.openAIApiKey(), QStringLiteral("sk-proj-2"));

        QVERIFY(page->click(page->item("apiKeyField")));
        type(page->view, QStringLiteral("x"));
        page->root.reset();
        QCOMPARE(page->settings.claudeApiKey(), QStringLiteral("sk-ant-1x"));
        QCOMPARE(KeychainHelper::load(QStringLiteral("claudeApiKey")), QStringLiteral("sk-ant-1x"));
        QCOMPARE(KeychainHelper::load(QStringLiteral("openAIApiKey")), QStringLiteral("sk-proj-2"));
    }

    void aHostedBackendShowsItsModelsAndKeyPage_data()
    {
        QTest::addColumn<QString>("backend");
        QTest::addColumn<QString>("firstModel");
        QTest::newRow("Claude") << "Claude"
                                << "claude-sonnet-4-6";
        QTest::newRow("OpenAI") << "OpenAI"
                                << "gpt-5.4";
        QTest::newRow("Gemini") << "Gemini"
                                << "gemini-3-pro";
        QTest::newRow("Grok") << "Grok"
                              << "grok-4";
        QTest::newRow("Groq") << "Groq"
                              << "llama-3.3-70b-versatile";
    }

    void aHostedBackendShowsItsModelsAndKeyPage()
    {
        QFETCH(QString, backend);
        QFETCH(QString, firstModel);
        Page page(aiPage, *m_server);
        QVERIFY(page.ready && page.shown());
        QVERIFY(page.click(page.item(QStringLiteral("backend.") + backend)));
        QTRY_COMPARE(rawValue(page.settings.selectedBackend()), backend);
        QQuickItem *models = page.item("modelPicker");
        QTRY_VERIFY(models && models->isVisible());
        QCOMPARE(models->property("displayText").toString(), firstModel);
        QCOMPARE(models->property("currentIndex").toInt(), 0);
        QVERIFY(page.item("keyPageLink")->isVisible());
        QVERIFY(!page.item("serverUrlField")->isVisible());
    }

    // The server's address shows only under "Advanced", which is closed again after another
    // backend was shown; choosing the local backend lists its models again.
    void theLocalBackendHidesItsAddressUntilAsked()
    {
        Page page(aiPage, *m_server);
        QVERIFY(page.ready && page.shown());
        QVERIFY(page.click(page.item("backend.Claude")));
        const int listed = requestsTo(*m_server, QStringLiteral("/api/tags"));
        QVERIFY(page.click(page.item("backend.Ollama")));
        QTRY_COMPARE(requestsTo(*m_server, QStringLiteral("/api/tags")), listed + 1);

        QQuickItem *address = page.item("serverUrlField");
        QVERIFY(!address->isVisible());
        QVERIFY(page.click(page.item("advancedToggle")));
        QTRY_VERIFY(address->isVisible());
        QCOMPARE(address->property("text").toString(), m_server->baseUrl());
        // Filled, the field still says what it holds.
        QQuickItem *label = page.item("serverUrlLabel");
        QVERIFY(label && label->isVisible());
        QCOMPARE(label->property("text").toString(), QStringLiteral("Server URL"));
        QTRY_VERIFY(label->mapToScene(QPointF()).y() + label->height() <= address->mapToScene(QPointF()).y());
        QVERIFY(page.click(address));
        QTest::keyClick(&page.view, Qt::Key_End);
        type(page.view, QStringLiteral("/x"));
        QCOMPARE(page.settings.ollamaBaseURL(), m_server->baseUrl() + QStringLiteral("/x"));
        QCOMPARE(page.defaults.string(QStringLiteral("ollamaBaseURL")), m_server->baseUrl() + QStringLiteral("/x"));

        QVERIFY(page.click(page.item("backend.Gemini")));
        QVERIFY(page.click(page.item("backend.Ollama")));
        QTRY_VERIFY(page.item("advancedToggle")->isVisible());
        QVERIFY(!address->isVisible());
    }

    void theCompanyContextIsKeptAsTyped()
    {
        Page page(aiPage, *m_server);
        QVERIFY(page.ready && page.shown());
        QVERIFY(page.item("companyContextHint")->isVisible());
        QVERIFY(page.click(page.item("companyContextEditor")));
        type(page.view, QStringLiteral(" "));
        QCOMPARE(page.settings.companyContext(), QStringLiteral(" "));
        QTRY_VERIFY(!page.item("companyContextHint")->isVisible());  // blanks count as text
        type(page.view, QStringLiteral("Refunds within 3 days."));
        QCOMPARE(page.defaults.string(QStringLiteral("companyContext")), QStringLiteral(" Refunds within 3 days."));
    }

    // The workspace's models replace the backends; the page picks none by itself, and an
    // administrator also sees the team's card.
    void aWorkspaceSuppliesTheModels()
    {
        Page page(aiPage, *m_server);
        QVERIFY(page.ready && page.shown());
        QVERIFY(page.item("providerCard")->isVisible());
        QVERIFY(!page.item("managedModelsCard")->isVisible());
        QVERIFY(!page.item("teamAdminCard")->isVisible());

        WorkspaceProvisioner &workspace = WorkspaceProvisioner::shared();
        workspace.applyProxy(QStringLiteral("https://proxy.example"), QStringLiteral("tok"));
        workspace.setAllowedModels({QStringLiteral("gpt-5.4"), QStringLiteral("claude-opus-4-6")});
        QTRY_VERIFY(page.item("managedModelsCard")->isVisible());
        QVERIFY(!page.item("providerCard")->isVisible());
        QCOMPARE(page.item("managedNote")->property("text").toString(),
                 QStringLiteral("Managed by your team. No API key needed."));
        QCOMPARE(page.settings.currentModel(), QStringLiteral("ollama"));
        QCOMPARE(page.item("managedModelPicker")->property("currentIndex").toInt(), -1);

        workspace.setMembership(WorkspaceProvisioner::Role::member, QString());
        QTRY_COMPARE(page.item("managedNote")->property("text").toString(),
                     QStringLiteral("Managed by . No API key needed."));
        QVERIFY(!page.item("teamAdminCard")->isVisible());
        workspace.setMembership(WorkspaceProvisioner::Role::admin, QStringLiteral("Acme"));
        QTRY_VERIFY(page.item("teamAdminCard")->isVisible());
        QCOMPARE(page.item("managedNote")->property("text").toString(),
                 QStringLiteral("Managed by Acme. No API key needed."));

        // A choice takes the backend from the model's name.
        QQuickItem *picker = page.item("managedModelPicker");
        QVERIFY(page.click(picker));
        QTRY_VERIFY(picker->property("popup").value<QObject *>()->property("opened").toBool());
        QTest::keyClick(&page.view, Qt::Key_Down);
        QTest::keyClick(&page.view, Qt::Key_Down);
        QTest::keyClick(&page.view, Qt::Key_Return);
        QTRY_COMPARE(page.settings.selectedBackend(), AIBackend::claude);
        QCOMPARE(page.settings.claudeModel(), QStringLiteral("claude-opus-4-6"));
        QCOMPARE(picker->property("currentIndex").toInt(), 1);

        workspace.setAllowedModels({});
        QTRY_VERIFY(page.item("providerCard")->isVisible());
    }

    // The setup's picker moves to an allowed model when the workspace's models appear: the first
    // one, with the backend its name belongs to, never the local one.
    void theSetupsPickerKeepsToTheAllowedModels()
    {
        Page page(onboardingPicker, *m_server);
        QVERIFY(page.ready && page.shown());
        QCOMPARE(page.settings.currentModel(), QStringLiteral("ollama"));
        WorkspaceProvisioner &workspace = WorkspaceProvisioner::shared();
        workspace.setAllowedModels({QStringLiteral("gpt-5.4-mini"), QStringLiteral("claude-opus-4-6")});
        workspace.applyProxy(QStringLiteral("https://proxy.example"), QString());
        QTRY_VERIFY(page.item("managedModels") && page.item("managedModels")->isVisible());
        QCOMPARE(page.settings.selectedBackend(), AIBackend::openai);
        QCOMPARE(page.settings.openAIModel(), QStringLiteral("gpt-5.4-mini"));
        QCOMPARE(page.item("managedNote")->property("text").toString(),
                 QStringLiteral("Models are managed by your team. No API key needed."));

        // An allowed current model stays; a change of the list while shown changes nothing.
        page.settings.selectModel(QStringLiteral("claude-opus-4-6"));
        workspace.setAllowedModels({QStringLiteral("grok-4")});
        QTest::qWait(100);
        QCOMPARE(page.settings.currentModel(), QStringLiteral("claude-opus-4-6"));
    }

    // The Team AI card of an admin: keys for two providers and two models go to the workspace,
    // each key trimmed, then the model choice; "Saved" shows only when the workspace took all.
    void theTeamCardSendsKeysThenModels_data()
    {
        QTest::addColumn<int>("secretStatus");  // of the OpenAI key
        QTest::newRow("all accepted") << 200;
        QTest::newRow("OpenAI key refused") << 403;
    }
    void theTeamCardSendsKeysThenModels()
    {
        QFETCH(int, secretStatus);
        UserDefaults::standard().setString(WorkspaceProvisioner::serviceBaseURLKey, m_server->baseUrl());
        QVERIFY(KeychainHelper::save(QStringLiteral("identity-token"), WorkspaceProvisioner::identityAccount));
        m_server->setResponder([secretStatus](const RecordedRequest &request) -> std::optional<FakeResponse> {
            if (request.path() == QLatin1String("/api/tags"))
                return FakeResponse::reply(200, R"({"models": []})");
            const QJsonObject body = QJsonDocument::fromJson(request.body).object();
            if (request.path() == QLatin1String("/api/workspace/secret"))
                return FakeResponse::reply(
                    body.value(QStringLiteral("provider")) == QLatin1String("openai") ? secretStatus : 200, "{}");
            if (request.path() == QLatin1String("/api/workspace/config"))
                return FakeResponse::reply(200, "{}");
            return std::nullopt;
        });
        Page page(aiPage, *m_server);
        // Tall enough for the whole page, the team card at its end included.
        page.view.resize(760, 1000);
        page.root->setSize(QSizeF(page.view.size()));
        QVERIFY(page.ready && page.shown());
        page.settings.setAvailableModels(AIBackend::claude,
                                         {QStringLiteral("claude-sonnet-4-6"), QStringLiteral("claude-opus-4-6")});
        page.settings.setAvailableModels(AIBackend::openai,
                                         {QStringLiteral("gpt-5.4"), QStringLiteral("gpt-5.4-mini")});
        WorkspaceProvisioner &workspace = WorkspaceProvisioner::shared();
        workspace.setMembership(WorkspaceProvisioner::Role::admin, QStringLiteral("Acme"));
        QTRY_VERIFY(page.item("teamAdminCard")->isVisible());
        QCOMPARE(page.item("teamCount")->property("text").toString(),
                 QStringLiteral("0 models allowed across all providers"));
        QVERIFY(!page.item("teamSave")->isEnabled());

        QQuickItem *field = page.item("teamKeyField");
        QCOMPARE(field->property("placeholderText").toString(), QStringLiteral("Company Claude API key"));
        QVERIFY(page.click(field));
        type(page.view, QStringLiteral(" sk-claude "));
        QVERIFY(page.click(page.item("teamModel.claude-sonnet-4-6")));
        QTRY_COMPARE(page.item("teamCount")->property("text").toString(),
                     QStringLiteral("1 model allowed across all providers"));

        QVERIFY(page.click(page.item("teamProvider.OpenAI")));
        QTRY_COMPARE(field->property("placeholderText").toString(), QStringLiteral("Company OpenAI API key"));
        QCOMPARE(field->property("text").toString(), QString());
        QVERIFY(page.click(field));
        type(page.view, QStringLiteral("sk-openai"));
        QTRY_VERIFY(page.item("teamModel.gpt-5.4"));
        QVERIFY(page.click(page.item("teamModel.gpt-5.4")));
        QTRY_COMPARE(page.item("teamCount")->property("text").toString(),
                     QStringLiteral("2 models allowed across all providers"));

        // A key of blanks alone is no key.
        QVERIFY(page.click(page.item("teamProvider.Gemini")));
        QTRY_COMPARE(field->property("placeholderText").toString(), QStringLiteral("Company Gemini API key"));
        QVERIFY(page.click(field));
        type(page.view, QStringLiteral("   "));

        QQuickItem *save = page.item("teamSave");
        QCOMPARE(save->property("text").toString(), QStringLiteral("Save Team Config"));
        QVERIFY(page.click(save));
        QTRY_COMPARE(requestsTo(*m_server, QStringLiteral("/api/workspace/config")), 1);
        QList<QJsonObject> pushes;
        for (const RecordedRequest &request : m_server->requests()) {
            if (request.path().startsWith(QLatin1String("/api/workspace/")))
                pushes.append(QJsonDocument::fromJson(request.body).object());
        }
        QCOMPARE(pushes.size(), 3);
        QCOMPARE(pushes.at(0).value(QStringLiteral("provider")).toString(), QStringLiteral("anthropic"));
        QCOMPARE(pushes.at(0).value(QStringLiteral("apiKey")).toString(), QStringLiteral("sk-claude"));
        QCOMPARE(pushes.at(1).value(QStringLiteral("provider")).toString(), QStringLiteral("openai"));
        QCOMPARE(pushes.at(1).value(QStringLiteral("apiKey")).toString(), QStringLiteral("sk-openai"));
        QCOMPARE(pushes.at(2).value(QStringLiteral("providerConfig")).toObject(),
                 (QJsonObject{{QStringLiteral("allowedModels"),
                               QJsonArray{QStringLiteral("claude-sonnet-4-6"), QStringLiteral("gpt-5.4")}},
                              {QStringLiteral("default"), QStringLiteral("claude-sonnet-4-6")}}));
        // An accepted key leaves its field; a refused one stays for another try.
        QTRY_VERIFY(!save->property("text").toString().isEmpty() && save->isEnabled());
        QVERIFY(page.click(page.item("teamProvider.OpenAI")));
        QTRY_COMPARE(field->property("placeholderText").toString(), QStringLiteral("Company OpenAI API key"));
        if (secretStatus == 200) {
            QTRY_COMPARE(save->property("text").toString(), QStringLiteral("Saved"));
            QCOMPARE(field->property("text").toString(), QString());
            QVERIFY(!page.item("teamProblem")->isVisible());
        } else {
            QTRY_COMPARE(page.item("teamProblem")->property("text").toString(),
                         QStringLiteral("The workspace did not accept the OpenAI key."));
            QCOMPARE(save->property("text").toString(), QStringLiteral("Save Team Config"));
            QCOMPARE(field->property("text").toString(), QStringLiteral("sk-openai"));
        }
    }

    // A member sees no team card, and no push goes out.
    void aMemberHasNoTeamCard()
    {
        UserDefaults::standard().setString(WorkspaceProvisioner::serviceBaseURLKey, m_server->baseUrl());
        QVERIFY(KeychainHelper::save(QStringLiteral("identity-token"), WorkspaceProvisioner::identityAccount));
        Page page(aiPage, *m_server);
        QVERIFY(page.ready && page.shown());
        WorkspaceProvisioner &workspace = WorkspaceProvisioner::shared();
        workspace.setMembership(WorkspaceProvisioner::Role::member, QStringLiteral("Acme"));
        QTest::qWait(50);
        QVERIFY(!page.item("teamAdminCard")->isVisible());
        QVERIFY(!QCoro::waitFor(workspace.setSecret(QStringLiteral("openai"), QStringLiteral("sk"))));
        QVERIFY(!QCoro::waitFor(workspace.pushProviderConfig({QStringLiteral("gpt-5.4")}, std::nullopt)));
        QCOMPARE(requestsTo(*m_server, QStringLiteral("/api/workspace/secret")), 0);
        QCOMPARE(requestsTo(*m_server, QStringLiteral("/api/workspace/config")), 0);
    }
};

QTEST_MAIN(TestAISettings)
#include "tst_aisettings.moc"
