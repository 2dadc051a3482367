#include "apppaths.h"
#include "desktopprobe.h"
#include "fakehttpserver.h"
#include "keychainhelper.h"
#include "skillstore.h"
#include "testdata.h"
#include "userdefaults.h"
#include "workspacebundle.h"
#include "workspaceprovisioner.h"

#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcessEnvironment>
#include <QRegularExpression>
#include <QSettings>
#include <QTest>

#include <memory>

using namespace DesktopProbe;

namespace {

const QString kIdentity = QStringLiteral("idt-desktop-8Qw2fZ");
const QString kProxyToken = QStringLiteral("ptk-desktop-Lm41xV");
const QString kUserKey = QStringLiteral("sk-ant-user-desktop-Rt93");
const QString kCompany = QStringLiteral("Acme Support");
const QString kSkill = QStringLiteral("Escalate refunds over 500 EUR to Dana.\nNever promise dates.");
const QString kQuestion = QStringLiteral("Who handles refunds?");
const QString kClaudeKeyAccount = QStringLiteral("claudeApiKey");

QByteArray json(const QJsonObject &object)
{
    return QJsonDocument(object).toJson(QJsonDocument::Compact);
}

QJsonObject adminReply(const QString &proxyBaseURL)
{
    return {
        {"role", "admin"},
        {"configured", true},
        {"company", kCompany},
        {"seats", 12},
        {"companySkill", kSkill},
        {"providerConfig",
         QJsonObject{{"allowedModels", QJsonArray{"claude-sonnet-4-6", "gpt-5.4"}}, {"default", "claude-sonnet-4-6"}}},
        {"proxyToken", kProxyToken},
        {"proxyBaseURL", proxyBaseURL},
        {"somethingNew", "ignored"}};
}

bool isProvision(const RecordedRequest &request)
{
    return request.method == "POST" && request.path() == QLatin1String("/api/provision");
}

int provisionsIn(const FakeHttpServer &service)
{
    return int(std::count_if(service.requests().begin(), service.requests().end(), isProvision));
}

QList<RecordedRequest> questionsTo(const FakeHttpServer &server)
{
    QList<RecordedRequest> found;
    for (const RecordedRequest &request : server.requests()) {
        if (request.body.contains(kQuestion.toUtf8()))
            found.append(request);
    }
    return found;
}

// The tunnels the program asked the https proxy of its environment for, by "host:port".
int tunnelsTo(const FakeHttpServer &tunnel, const QByteArray &hostAndPort)
{
    int count = 0;
    for (const RecordedRequest &request : tunnel.requests())
        count += request.method == "CONNECT" && request.target == hostAndPort ? 1 : 0;
    return count;
}

QString companySkillFile()
{
    return AppPaths::companySkills() + QStringLiteral("/company/SKILL.md");
}

QString readText(const QString &path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? QString::fromUtf8(file.readAll()) : QString();
}

// The program's defaults as it left them; read afresh, as the next launch will.
std::unique_ptr<UserDefaults> storedDefaults()
{
    return std::make_unique<UserDefaults>(UserDefaults::standardFilePath());
}

}  // namespace

// The real program launched again and again as a user starts it, against a workspace service
// played on loopback with its model proxy (which checks the bearer token), on a private desktop
// with a keyring. Every launch asks the service once; what the service said is seen in what the
// program does next: the proxy it asks, the skill it writes, what it keeps for the next launch,
// and nothing secret in its log or its files.
class TestWorkspaceProcess : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void initTestCase()
    {
        QVERIFY(m_proxy.isListening());
        QVERIFY(m_tunnel.isListening());
        const QByteArray stream = TestData::read(QStringLiteral("providers/claude/plain-text.sse"));
        QVERIFY(!stream.isEmpty());
        const QByteArray bearer = "Bearer " + kProxyToken.toLatin1();
        m_proxy.setResponder([stream, bearer](const RecordedRequest &request) -> std::optional<FakeResponse> {
            if (request.header("Authorization") != bearer)
                return FakeResponse::reply(401, R"({"error":"bad token"})");
            if (request.path() != QLatin1String("/anthropic/v1/messages"))
                return FakeResponse::reply(404, "{}");
            return FakeResponse::stream({stream});
        });
        // Anything asked over https elsewhere goes through this proxy; it refuses every tunnel.
        m_tunnel.setResponder(
            [](const RecordedRequest &) -> std::optional<FakeResponse> { return FakeResponse::reply(502, ""); });

        QVERIFY(writeReturningUserSettings());
        QSettings settings(settingsFile(), QSettings::IniFormat);
        settings.setValue(QStringLiteral("selectedBackend"), QStringLiteral("Claude"));
        settings.setValue(QStringLiteral("claudeModel"), QStringLiteral("claude-sonnet-4-6"));
        settings.sync();
        QCOMPARE(settings.status(), QSettings::NoError);
        QVERIFY(KeychainHelper::save(kIdentity, WorkspaceProvisioner::identityAccount));
        QVERIFY(KeychainHelper::save(kUserKey, kClaudeKeyAccount));
        QVERIFY(KeychainHelper::save(QString(), WorkspaceProvisioner::deviceIdAccount));
    }

    // Whatever a launch wrote, no secret is in it.
    void cleanup()
    {
        stopApp();
        const QStringList holding = filesHolding({kIdentity, kProxyToken, kUserKey}, &m_filesRead);
        QVERIFY2(holding.isEmpty(), qPrintable(holding.join(QLatin1Char('\n'))));
    }

    // The service keeps the program waiting: the tray and the panel are up all the same, and the
    // one request of the launch says who asks, from which device.
    void startUpDoesNotWaitForTheWorkspace()
    {
        QVERIFY(useNewService());
        FakeResponse slow;
        slow.framing = FakeResponse::Framing::ContentLength;
        slow.headers = {{"Content-Type", "application/json"}};
        slow.thenHeld(json(adminReply(m_proxy.baseUrl())));
        m_service->enqueue(QStringLiteral("/api/provision"), slow);
        QVERIFY(startApp());
        QVERIFY(waitUntil([this] { return m_service->heldCount() == 1; }, 15000));
        QRect frame;
        QVERIFY(showPanelByShortcut(&frame));
        QCOMPARE(m_service->heldCount(), 1);

        QCOMPARE(provisionsIn(*m_service), 1);
        const RecordedRequest &request = m_service->requests().constFirst();
        QCOMPARE(request.header("Content-Type"), QByteArrayLiteral("application/json"));
        const QJsonObject body = QJsonDocument::fromJson(request.body).object();
        QCOMPARE(QStringList(body.keys()),
                 (QStringList{QStringLiteral("deviceId"), QStringLiteral("deviceName"), QStringLiteral("identity")}));
        QCOMPARE(body.value(QStringLiteral("identity")).toString(), kIdentity);
        m_deviceId = body.value(QStringLiteral("deviceId")).toString();
        static const QRegularExpression uuid(QStringLiteral("^[0-9A-F]{8}(-[0-9A-F]{4}){3}-[0-9A-F]{12}$"));
        QVERIFY2(uuid.match(m_deviceId).hasMatch(), qPrintable(m_deviceId));
        QVERIFY(!body.value(QStringLiteral("deviceName")).toString().trimmed().isEmpty());
        // Compact JSON: no blank after a member's name.
        QVERIFY(!request.body.contains("\": "));

        // "Quit" from the tray while the service still has not answered: the program ends as usual.
        QCOMPARE(m_service->heldCount(), 1);
        QVERIFY(chooseFromTrayMenu({QStringLiteral("Up"), QStringLiteral("Return")}));
        QVERIFY(m_app->process().waitForFinished(15000));
        QCOMPARE(m_app->process().exitStatus(), QProcess::NormalExit);
        QCOMPARE(m_app->process().exitCode(), 0);
        QVERIFY(waitUntil([] { return !trayIconDocked(); }, 10000));
        stopApp();
        QVERIFY(!storedDefaults()->contains(WorkspaceProvisioner::cacheKey));
        QVERIFY(!QFile::exists(companySkillFile()));
    }

    // An administrator's workspace: its skill is written, its proxy answers the questions with the
    // workspace's token, and its reply is kept without the token, which the keyring holds.
    void anAdminWorkspaceIsAppliedAndKept()
    {
        QVERIFY(useNewService());
        for (int launch = 1; launch <= 2; ++launch) {
            m_service->enqueue(QStringLiteral("/api/provision"),
                               FakeResponse::reply(200, json(adminReply(m_proxy.baseUrl()))));
            const QDateTime started = QDateTime::currentDateTime();
            QVERIFY(startApp());
            // Written again by every launch that applies the reply.
            QVERIFY(waitUntil([&] { return QFileInfo(companySkillFile()).lastModified() >= started; }, 15000));
            QVERIFY(askQuestion());
            QVERIFY(waitUntil([&] { return questionsTo(m_proxy).size() >= launch; }, 20000));
            stopApp();
            QCOMPARE(provisionsIn(*m_service), launch);
            const QJsonObject body = QJsonDocument::fromJson(m_service->requests().constLast().body).object();
            QCOMPARE(body.value(QStringLiteral("deviceId")).toString(), m_deviceId);
        }
        QCOMPARE(readText(companySkillFile()),
                 QStringLiteral("---\nname: company\ndescription: Acme Support context — escalation, policies, and "
                                "tone. Apply when answering customers or support questions.\n---\n")
                     + kSkill);
        checkAskedThroughTheProxy();

        const std::unique_ptr<UserDefaults> defaults = storedDefaults();
        QCOMPARE(defaults->stringList(SkillStore::storageKey).value_or(QStringList()).count(AppPaths::companySkills()),
                 1);
        const std::optional<QByteArray> cached = defaults->data(WorkspaceProvisioner::cacheKey);
        QVERIFY(cached);
        QVERIFY(!cached->contains(kProxyToken.toUtf8()));
        const std::optional<WorkspaceBundle> bundle = WorkspaceBundle::decode(*cached);
        QVERIFY(bundle);
        QCOMPARE(bundle->role, QStringLiteral("admin"));
        QCOMPARE(bundle->company, kCompany);
        QCOMPARE(bundle->proxyBaseURL, m_proxy.baseUrl());
        QVERIFY(!bundle->proxyToken);
        QCOMPARE(KeychainHelper::load(WorkspaceProvisioner::proxyTokenAccount), kProxyToken);
    }

    // With the service gone the kept reply serves: the questions go to the workspace's proxy with
    // the token from the keyring, and the user's own key stays at home.
    void withoutTheServiceTheKeptWorkspaceServes()
    {
        m_service.reset();
        const qsizetype before = questionsTo(m_proxy).size();
        QVERIFY(startApp());
        QVERIFY(waitUntil([this] { return m_output.contains("Provision failed: "); }, 15000));
        QVERIFY(askQuestion());
        QVERIFY(waitUntil([&] { return questionsTo(m_proxy).size() > before; }, 20000));
        stopApp();
        checkAskedThroughTheProxy();
        QCOMPARE(tunnelsTo(m_tunnel, "api.anthropic.com:443"), 0);
        QCOMPARE(storedDefaults()
                     ->stringList(SkillStore::storageKey)
                     .value_or(QStringList())
                     .count(AppPaths::companySkills()),
                 1);
    }

    // A refusal by the service leaves the kept reply unused: the questions go to the provider
    // itself, not to the workspace's proxy.
    void aRefusalUsesNothingKept_data()
    {
        QTest::addColumn<int>("status");
        QTest::addColumn<QByteArray>("logged");
        QTest::newRow("seat limit") << 403 << QByteArrayLiteral("Provision: seat limit reached");
        QTest::newRow("service error") << 500 << QByteArrayLiteral("Provision HTTP 500");
    }
    void aRefusalUsesNothingKept()
    {
        QFETCH(int, status);
        QFETCH(QByteArray, logged);
        QVERIFY(useNewService());
        m_service->enqueue(QStringLiteral("/api/provision"),
                           FakeResponse::reply(status, json(adminReply(m_proxy.baseUrl()))));
        const qsizetype before = questionsTo(m_proxy).size();
        const int tunnels = tunnelsTo(m_tunnel, "api.anthropic.com:443");
        QVERIFY(startApp());
        QVERIFY(waitUntil([&] { return m_output.contains(logged); }, 15000));
        QVERIFY(askQuestion());
        QVERIFY(waitUntil([&] { return tunnelsTo(m_tunnel, "api.anthropic.com:443") > tunnels; }, 20000));
        stopApp();
        QCOMPARE(provisionsIn(*m_service), 1);
        QCOMPARE(questionsTo(m_proxy).size(), before);
        // Kept for a launch without the service, untouched.
        QVERIFY(storedDefaults()->contains(WorkspaceProvisioner::cacheKey));
        QCOMPARE(KeychainHelper::load(WorkspaceProvisioner::proxyTokenAccount), kProxyToken);
    }

    // Leaving the workspace: the kept reply and the token are gone, the skill file stays.
    void aSoloReplyForgetsTheWorkspace()
    {
        QVERIFY(useNewService());
        m_service->enqueue(QStringLiteral("/api/provision"),
                           FakeResponse::reply(200, json({{"role", "solo"}, {"company", kCompany}})));
        QVERIFY(startApp());
        QVERIFY(waitUntil([this] { return provisionsIn(*m_service) == 1; }, 15000));
        QVERIFY(waitUntil([] { return !storedDefaults()->contains(WorkspaceProvisioner::cacheKey); }, 15000));
        QVERIFY(
            waitUntil([] { return KeychainHelper::load(WorkspaceProvisioner::proxyTokenAccount).isEmpty(); }, 15000));
        const int tunnels = tunnelsTo(m_tunnel, "api.anthropic.com:443");
        const qsizetype before = questionsTo(m_proxy).size();
        QVERIFY(askQuestion());
        QVERIFY(waitUntil([&] { return tunnelsTo(m_tunnel, "api.anthropic.com:443") > tunnels; }, 20000));
        stopApp();
        QCOMPARE(questionsTo(m_proxy).size(), before);
        QVERIFY(QFile::exists(companySkillFile()));
        QCOMPARE(KeychainHelper::load(kClaudeKeyAccount), kUserKey);
    }

    // With every debug category on, no launch wrote a key, token or identity into its log (nor,
    // as each launch's clean-up found, into any file of the home but the keyring's).
    void nothingSecretIsLoggedOrWritten()
    {
        QVERIFY(m_output.contains("com.velnora.api"));
        for (const QString &secret : {kIdentity, kProxyToken, kUserKey}) {
            const QByteArray bytes = secret.toUtf8();
            QVERIFY2(!m_output.contains(bytes), qPrintable(QStringLiteral("logged: ") + secret));
        }
        QVERIFY(m_filesRead > 0);
    }

private:
    // A fresh service on a port of its own, which the program is pointed at.
    bool useNewService()
    {
        m_service = std::make_unique<FakeHttpServer>();
        QSettings settings(settingsFile(), QSettings::IniFormat);
        settings.setValue(WorkspaceProvisioner::serviceBaseURLKey, m_service->baseUrl());
        settings.sync();
        return m_service->isListening() && settings.status() == QSettings::NoError;
    }

    // Started with every debug category on and with an https proxy that records where the program
    // asks to go; its output is kept.
    bool startApp()
    {
        QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
        environment.insert(QStringLiteral("QT_LOGGING_RULES"), QStringLiteral("*.debug=true"));
        environment.insert(QStringLiteral("https_proxy"), m_tunnel.baseUrl());
        m_app = std::make_unique<AppProcess>();
        m_app->process().setProcessEnvironment(environment);
        QObject::connect(&m_app->process(), &QProcess::readyReadStandardOutput, this,
                         [this] { m_output += m_app->process().readAllStandardOutput(); });
        return m_app->start(QProcess::MergedChannels);
    }
    void stopApp()
    {
        if (!m_app)
            return;
        m_app->stop();
        m_output += m_app->process().readAllStandardOutput();
        m_app.reset();
    }

    // The question typed into the panel as a user does, and sent.
    bool askQuestion()
    {
        QRect frame;
        return showPanelByShortcut(&frame)
            && xdotool({QStringLiteral("type"), QStringLiteral("--delay"), QStringLiteral("30"), kQuestion})
            && xdotool({QStringLiteral("key"), QStringLiteral("Return")});
    }

    // Every request the proxy had carried the workspace's token and none of the user's key.
    void checkAskedThroughTheProxy()
    {
        QVERIFY(!questionsTo(m_proxy).isEmpty());
        for (const RecordedRequest &request : m_proxy.requests()) {
            QCOMPARE(request.path(), QStringLiteral("/anthropic/v1/messages"));
            QCOMPARE(request.header("Authorization"), "Bearer " + kProxyToken.toLatin1());
            QVERIFY(!request.hasHeader("x-api-key"));
            for (const auto &[name, value] : request.headers)
                QVERIFY2(!value.contains(kUserKey.toLatin1()), name.constData());
            QVERIFY(!request.body.contains(kUserKey.toLatin1()));
            QCOMPARE(QJsonDocument::fromJson(request.body).object().value(QStringLiteral("model")).toString(),
                     QStringLiteral("claude-sonnet-4-6"));
        }
    }

    FakeHttpServer m_proxy;
    FakeHttpServer m_tunnel;
    std::unique_ptr<FakeHttpServer> m_service;
    std::unique_ptr<AppProcess> m_app;
    QByteArray m_output;
    QString m_deviceId;
    int m_filesRead = 0;
};

QTEST_MAIN(TestWorkspaceProcess)
#include "tst_workspaceprocess.moc"
