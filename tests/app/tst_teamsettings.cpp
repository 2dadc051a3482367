#include "appbusservice.h"
#include "appdelegate.h"
#include "desktopprobe.h"
#include "fakehttpserver.h"
#include "floatingpanel.h"
#include "floatingpanelcontroller.h"
#include "keychainhelper.h"
#include "paneldriver.h"
#include "panelrouter.h"
#include "servicefactory.h"
#include "settingsstore.h"
#include "testdata.h"
#include "userdefaults.h"
#include "workspaceprovisioner.h"

#include <QDir>
#include <QFile>
#include <QGuiApplication>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QLoggingCategory>
#include <QNetworkProxy>
#include <QQuickItem>
#include <QSettings>
#include <QTest>

#include <memory>

namespace {

const QString kIdentity = QStringLiteral("idt-team-5Hs8qN");
const QString kProxyToken = QStringLiteral("ptk-team-Wc27pE");
const QString kUserKey = QStringLiteral("sk-ant-user-team-Gv40");
const QString kClaudeTeamKey = QStringLiteral("sk-ant-company-Yd61");
const QString kOpenAITeamKey = QStringLiteral("sk-proj-company-Nb38");
const QString kCompany = QStringLiteral("Acme Support");
const QString kQuestion = QStringLiteral("Who answers here?");

QByteArray json(const QJsonObject &object)
{
    return QJsonDocument(object).toJson(QJsonDocument::Compact);
}

QJsonObject workspaceReply(const QString &role, const QString &proxyBaseURL)
{
    return {{"role", role},
            {"company", kCompany},
            {"providerConfig", QJsonObject{{"allowedModels", QJsonArray{"claude-sonnet-4-6"}}}},
            {"proxyToken", kProxyToken},
            {"proxyBaseURL", proxyBaseURL}};
}

// Every line logged in this process, whatever its category and level.
QStringList &loggedLines()
{
    static QStringList lines;
    return lines;
}
QtMessageHandler shownHandler = nullptr;

void keepLogLine(QtMsgType type, const QMessageLogContext &context, const QString &message)
{
    loggedLines().append(QString::fromLatin1(context.category ? context.category : "") + QLatin1Char(' ') + message);
    if (type != QtDebugMsg && type != QtInfoMsg && shownHandler)
        shownHandler(type, context, message);
}

}  // namespace

// The AI page of the application, started in this process on a private desktop with a keyring,
// for a team workspace played on loopback with its model proxy: the administrator's Team AI card
// sending the company's keys and models, a member without it, and proxy and Frappe addresses the
// program must not take from the workspace. Each launch asks the service once at start.
class TestTeamSettings : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void initTestCase()
    {
        QCOMPARE(QGuiApplication::platformName(), QStringLiteral("xcb"));
        QNetworkProxy::setApplicationProxy(QNetworkProxy::NoProxy);
        QDir().mkpath(QStringLiteral(VELNORA_SHOT_DIR));
        QLoggingCategory::setFilterRules(QStringLiteral("*.debug=true"));
        shownHandler = qInstallMessageHandler(keepLogLine);
        for (const FakeHttpServer *server : {&m_service, &m_proxy, &m_tunnel})
            QVERIFY(server->isListening());
        serveWorkspace();

        QVERIFY(DesktopProbe::writeReturningUserSettings());
        {
            QSettings settings(DesktopProbe::settingsFile(), QSettings::IniFormat);
            settings.setValue(QStringLiteral("selectedBackend"), QStringLiteral("Claude"));
            settings.setValue(QStringLiteral("claudeModel"), QStringLiteral("claude-sonnet-4-6"));
            settings.setValue(WorkspaceProvisioner::serviceBaseURLKey, m_service.baseUrl());
        }
        QVERIFY(KeychainHelper::save(kIdentity, WorkspaceProvisioner::identityAccount));
        QVERIFY(KeychainHelper::save(kUserKey, QStringLiteral("claudeApiKey")));
    }

    // A check that failed half-way leaves no proxy or refusal to the next.
    void cleanup()
    {
        QNetworkProxy::setApplicationProxy(QNetworkProxy::NoProxy);
        m_refusedProvider.clear();
    }

    void cleanupTestCase()
    {
        m_delegate.reset();
        qInstallMessageHandler(shownHandler);
    }

    // Two keys and two models: the service gets both keys, trimmed, then the models; the card
    // says "Saved". A refused key is named and nothing says "Saved".
    void anAdminSavesTheTeamConfig()
    {
        QVERIFY(launch(workspaceReply(QStringLiteral("admin"), m_proxy.baseUrl())));
        WorkspaceProvisioner &workspace = WorkspaceProvisioner::shared();
        QTRY_VERIFY(workspace.isAdmin());
        QCOMPARE(workspace.company(), kCompany);
        QCOMPARE(workspace.allowedModels(), QStringList{QStringLiteral("claude-sonnet-4-6")});
        QVERIFY(workspace.suppliesModels());
        QVERIFY(driver().openSettingsPage("AI", "teamAdminCard"));
        QTRY_VERIFY(item("teamAdminCard")->isVisible());
        QVERIFY(item("managedModelsCard")->isVisible());
        QVERIFY(!item("providerCard")->isVisible());
        QCOMPARE(item("teamCount")->property("text").toString(),
                 QStringLiteral("1 model allowed across all providers"));

        const qsizetype before = m_service.requests().size();
        QVERIFY(typeTeamKeys());
        QVERIFY(driver().reveal(item("teamModel.gpt-5.4"), 200));
        QVERIFY(driver().click(item("teamModel.gpt-5.4")));
        QTRY_COMPARE(item("teamCount")->property("text").toString(),
                     QStringLiteral("2 models allowed across all providers"));
        QQuickItem *save = item("teamSave");
        QCOMPARE(save->property("text").toString(), QStringLiteral("Save Team Config"));
        QVERIFY(driver().reveal(save, 200));
        QVERIFY(driver().click(save));
        QTRY_COMPARE_WITH_TIMEOUT(save->property("text").toString(), QStringLiteral("Saved"), 15000);
        QVERIFY(!item("teamProblem")->isVisible());

        const QList<RecordedRequest> pushes = m_service.requests().mid(before);
        QCOMPARE(pushes.size(), 3);
        const QJsonObject claude = QJsonDocument::fromJson(pushes.at(0).body).object();
        const QJsonObject openai = QJsonDocument::fromJson(pushes.at(1).body).object();
        QCOMPARE(pushes.at(0).method, QByteArrayLiteral("PUT"));
        QCOMPARE(pushes.at(0).path(), QStringLiteral("/api/workspace/secret"));
        QCOMPARE(claude.value(QStringLiteral("provider")).toString(), QStringLiteral("anthropic"));
        QCOMPARE(claude.value(QStringLiteral("apiKey")).toString(), kClaudeTeamKey);
        QCOMPARE(pushes.at(1).path(), QStringLiteral("/api/workspace/secret"));
        QCOMPARE(openai.value(QStringLiteral("provider")).toString(), QStringLiteral("openai"));
        QCOMPARE(openai.value(QStringLiteral("apiKey")).toString(), kOpenAITeamKey);
        QCOMPARE(pushes.at(2).method, QByteArrayLiteral("PUT"));
        QCOMPARE(pushes.at(2).path(), QStringLiteral("/api/workspace/config"));
        const QString deviceId = workspace.workspaceDeviceID();
        QCOMPARE(QJsonDocument::fromJson(pushes.at(2).body).object(),
                 (QJsonObject{{"identity", kIdentity},
                              {"deviceId", deviceId},
                              {"providerConfig",
                               QJsonObject{{"allowedModels", QJsonArray{"claude-sonnet-4-6", "gpt-5.4"}},
                                           {"default", "claude-sonnet-4-6"}}}}));
        for (const QJsonObject &secret : {claude, openai}) {
            QCOMPARE(secret.value(QStringLiteral("identity")).toString(), kIdentity);
            QCOMPARE(secret.value(QStringLiteral("deviceId")).toString(), deviceId);
        }
        QVERIFY(driver().shoot("settings-team", "teamAdminCard", 16));

        // The accepted keys left their fields; typed again, the OpenAI one is refused.
        m_refusedProvider = QStringLiteral("openai");
        const qsizetype second = m_service.requests().size();
        QVERIFY(typeTeamKeys());
        QVERIFY(driver().reveal(save, 200));
        QVERIFY(driver().click(save));
        QTRY_COMPARE_WITH_TIMEOUT(item("teamProblem")->property("text").toString(),
                                  QStringLiteral("The workspace did not accept the OpenAI key."), 15000);
        QVERIFY(item("teamProblem")->isVisible());
        QCOMPARE(save->property("text").toString(), QStringLiteral("Save Team Config"));
        QCOMPARE(m_service.requests().size() - second, 3);
    }

    // A member has no card, and no launch of a member pushes anything.
    void aMemberHasNoTeamCard()
    {
        const qsizetype before = m_service.requests().size();
        QVERIFY(launch(workspaceReply(QStringLiteral("member"), m_proxy.baseUrl())));
        WorkspaceProvisioner &workspace = WorkspaceProvisioner::shared();
        QTRY_COMPARE(workspace.role(), WorkspaceProvisioner::Role::member);
        QVERIFY(driver().openSettingsPage("AI", "teamAdminCard"));
        QTRY_VERIFY(item("managedModelsCard")->isVisible());
        QVERIFY(!item("teamAdminCard")->isVisible());
        QTest::qWait(1000);
        const QList<RecordedRequest> sent = m_service.requests().mid(before);
        QCOMPARE(sent.size(), 1);
        QCOMPARE(sent.constFirst().path(), QStringLiteral("/api/provision"));
    }

    // A proxy address a token may not go to is no proxy: the user's provider stays in the page
    // and the questions go to it directly. A Frappe address is taken only over https.
    void anUnusableAddressIsNotTaken_data()
    {
        QTest::addColumn<QString>("proxyBaseURL");
        QTest::addColumn<QString>("frappeBaseURL");
        QTest::addColumn<bool>("frappeTaken");
        QTest::newRow("no proxy address, plain http Frappe elsewhere")
            << QString() << QStringLiteral("http://erp.example.com") << false;
        QTest::newRow("plain http proxy elsewhere, https Frappe")
            << QStringLiteral("http://proxy.example.com") << QStringLiteral("https://erp.example.com") << true;
    }
    void anUnusableAddressIsNotTaken()
    {
        QFETCH(QString, proxyBaseURL);
        QFETCH(QString, frappeBaseURL);
        QFETCH(bool, frappeTaken);
        QVERIFY(UserDefaults::standard().setString(QStringLiteral("frappeBaseURL"), QString()));
        QJsonObject reply = workspaceReply(QStringLiteral("member"), proxyBaseURL);
        reply.insert(QStringLiteral("toolConfigs"), QJsonObject{{"frappeBaseURL", frappeBaseURL}});
        const qsizetype logged = loggedLines().size();
        QVERIFY(launch(reply));
        WorkspaceProvisioner &workspace = WorkspaceProvisioner::shared();
        QTRY_COMPARE(workspace.proxyBaseURL(), std::optional<QString>(proxyBaseURL));
        QCOMPARE(workspace.proxyToken(), kProxyToken);
        QVERIFY(!workspace.suppliesModels());
        QCOMPARE(m_delegate->settingsStore().frappeBaseURL(), frappeTaken ? frappeBaseURL : QString());
        const bool named = loggedLines().mid(logged).contains(
            QStringLiteral("com.velnora.api Workspace Frappe address not applied: erp.example.com"));
        QCOMPARE(named, !frappeTaken);

        QVERIFY(driver().openSettingsPage("AI", "providerCard"));
        QTRY_VERIFY(item("providerCard")->isVisible());
        QVERIFY(!item("managedModelsCard")->isVisible());
        const ServiceConfiguration direct = m_delegate->settingsStore().serviceConfiguration();
        QVERIFY(!direct.proxy);
        QCOMPARE(direct.apiKey, kUserKey);

        // Asked from the chat; the https proxy of this process records where the question goes.
        const qsizetype proxied = m_proxy.requests().size();
        const int tunnels = tunnelsToAnthropic();
        QNetworkProxy::setApplicationProxy(
            QNetworkProxy(QNetworkProxy::HttpProxy, QStringLiteral("127.0.0.1"), m_tunnel.port()));
        QVERIFY(driver().click(item("backToChat")));
        QTRY_COMPARE_WITH_TIMEOUT(driver().controller().screen(), PanelScreen::Chat, 15000);
        QTRY_VERIFY(driver().panel().isActive());
        for (const QChar c : kQuestion)
            QTest::keyClick(&driver().panel(), c.toLatin1());
        QTest::keyClick(&driver().panel(), Qt::Key_Return);
        QTRY_VERIFY_WITH_TIMEOUT(tunnelsToAnthropic() > tunnels, 15000);
        QCOMPARE(m_proxy.requests().size(), proxied);
    }

    // With every debug category on, no key, token or identity reached a log line, nor any file of
    // the home but the keyring's.
    void nothingSecretIsLoggedOrWritten()
    {
        m_delegate.reset();
        const QStringList secrets{kIdentity, kProxyToken, kUserKey, kClaudeTeamKey, kOpenAITeamKey};
        QVERIFY(!loggedLines().filter(QStringLiteral("com.velnora.api")).isEmpty());
        for (const QString &line : std::as_const(loggedLines())) {
            for (const QString &secret : secrets)
                QVERIFY2(!line.contains(secret), qPrintable(line));
        }
        int read = 0;
        const QStringList holding = DesktopProbe::filesHolding(secrets, &read);
        QVERIFY2(holding.isEmpty(), qPrintable(holding.join(QLatin1Char('\n'))));
        QVERIFY(read > 0);
    }

private:
    void serveWorkspace()
    {
        m_service.setResponder([this](const RecordedRequest &request) -> std::optional<FakeResponse> {
            if (request.path() == QLatin1String("/api/provision"))
                return FakeResponse::reply(200, json(m_reply));
            const QJsonObject body = QJsonDocument::fromJson(request.body).object();
            if (request.path() == QLatin1String("/api/workspace/secret"))
                return FakeResponse::reply(body.value(QStringLiteral("provider")) == m_refusedProvider ? 403 : 200,
                                           "{}");
            if (request.path() == QLatin1String("/api/workspace/config"))
                return FakeResponse::reply(200, "{}");
            return FakeResponse::reply(404, "{}");
        });
        const QByteArray stream = TestData::read(QStringLiteral("providers/claude/plain-text.sse"));
        const QByteArray bearer = "Bearer " + kProxyToken.toLatin1();
        m_proxy.setResponder([stream, bearer](const RecordedRequest &request) -> std::optional<FakeResponse> {
            if (request.header("Authorization") != bearer)
                return FakeResponse::reply(401, R"({"error":"bad token"})");
            return FakeResponse::stream({stream});
        });
        m_tunnel.setResponder(
            [](const RecordedRequest &) -> std::optional<FakeResponse> { return FakeResponse::reply(502, ""); });
    }

    // A new start of the application, the workspace answering `reply`; true once it asked.
    bool launch(const QJsonObject &reply)
    {
        m_delegate.reset();
        m_reply = reply;
        const auto provisions = [this] {
            return std::count_if(m_service.requests().begin(), m_service.requests().end(),
                                 [](const RecordedRequest &r) { return r.path() == QLatin1String("/api/provision"); });
        };
        const qsizetype before = provisions();
        m_delegate = std::make_unique<AppDelegate>(&m_bus);
        m_delegate->applicationDidFinishLaunching();
        return m_delegate->panelController() && QTest::qWaitFor([&] { return provisions() == before + 1; }, 15000);
    }

    // The company's Claude key with blanks around it, then the OpenAI one with one after it.
    bool typeTeamKeys()
    {
        return driver().click(item("teamProvider.Claude"))
            && QTest::qWaitFor(
                   [this] {
                       return item("teamKeyField")->property("placeholderText").toString()
                           == QLatin1String("Company Claude API key");
                   },
                   5000)
            && driver().typeInto("teamKeyField", QStringLiteral("  ") + kClaudeTeamKey + QStringLiteral(" "))
            && driver().click(item("teamProvider.OpenAI"))
            && QTest::qWaitFor(
                   [this] {
                       return item("teamKeyField")->property("placeholderText").toString()
                           == QLatin1String("Company OpenAI API key");
                   },
                   5000)
            && driver().typeInto("teamKeyField", kOpenAITeamKey + QStringLiteral(" "));
    }

    int tunnelsToAnthropic() const
    {
        int count = 0;
        for (const RecordedRequest &request : m_tunnel.requests())
            count += request.method == "CONNECT" && request.target == "api.anthropic.com:443" ? 1 : 0;
        return count;
    }

    PanelDriver driver() const
    {
        return PanelDriver(*m_delegate);
    }
    QQuickItem *item(const char *name) const
    {
        return driver().item(name);
    }

    FakeHttpServer m_service;
    FakeHttpServer m_proxy;
    FakeHttpServer m_tunnel;
    QJsonObject m_reply;
    QString m_refusedProvider;
    AppBusService m_bus;
    std::unique_ptr<AppDelegate> m_delegate;
};

QTEST_MAIN(TestTeamSettings)
#include "tst_teamsettings.moc"
