/*
 * Drives a WorkspaceProvisioner against a local fake HTTP server and checks what it applies,
 * caches, logs and sends. init() gives each test a new settings file and server and resets the
 * keyring accounts; relaunch() rebuilds the stores over the same settings, so a test can play a
 * second launch. A typical test queues a reply, waits for provision(), then inspects the
 * provisioner, the settings, the keyring and the recorded requests. Log lines gather in one list
 * for the whole run, and cleanupTestCase() searches it for secrets. The last test works on the
 * process-wide defaults and shared provisioner instead.
 */
#include "aiservice.h"
#include "apppaths.h"
#include "chatmessage.h"
#include "fakehttpserver.h"
#include "keychainhelper.h"
#include "offlinedefaults.h"
#include "settingsstore.h"
#include "skillstore.h"
#include "userdefaults.h"
#include "workspaceprovisioner.h"

#include <QCoroTask>
#include <QDirIterator>
#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QLoggingCategory>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <QtTest>

#include <memory>

namespace {

// These three strings are distinctive enough for a plain substring search to find them in log
// lines and files without chance matches.
const QString identity = QStringLiteral("identity-7c1e-secret");
const QString proxyToken = QStringLiteral("proxy-token-93ab");
const QString teamKey = QStringLiteral("sk-team-key-5521");

QStringList &loggedLines()
{
    // Grows over the whole run and is not cleared between tests, so tests look at last() or
    // compare sizes before and after a call.
    static QStringList lines;
    return lines;
}

void recordLog(QtMsgType, const QMessageLogContext &, const QString &message)
{
    loggedLines().append(message);
}

QByteArray json(const QJsonObject &object)
{
    return QJsonDocument(object).toJson(QJsonDocument::Compact);
}

QJsonObject bodyOf(const RecordedRequest &request)
{
    // A body that is not a JSON object yields an empty object, so later lookups give empty values
    // and the comparisons fail.
    return QJsonDocument::fromJson(request.body).object();
}

QJsonObject adminReply(const QString &proxyBase)
{
    // Holds entries that must not survive: "bad model" contains a space and is dropped from the
    // allowed models, and unknownMember is ignored by the decoder. The proxy address is a
    // parameter so that the last test can point it at a running server.
    return QJsonObject{
        {QStringLiteral("role"), QStringLiteral("admin")},
        {QStringLiteral("configured"), true},
        {QStringLiteral("company"), QStringLiteral("Acme")},
        {QStringLiteral("seats"), 12},
        {QStringLiteral("companySkill"), QStringLiteral("Be kind.\nEscalate refunds.")},
        {QStringLiteral("toolConfigs"),
         QJsonObject{{QStringLiteral("frappeBaseURL"), QStringLiteral("https://erp.acme.test")}}},
        {QStringLiteral("providerConfig"),
         QJsonObject{
             {QStringLiteral("allowedModels"),
              QJsonArray{QStringLiteral("claude-sonnet-4-6"), QStringLiteral("bad model"), QStringLiteral("gpt-5.4")}},
             {QStringLiteral("default"), QStringLiteral("gpt-5.4")}}},
        {QStringLiteral("proxyToken"), proxyToken},
        {QStringLiteral("proxyBaseURL"), proxyBase},
        {QStringLiteral("unknownMember"), QJsonArray{1, 2}},
    };
}

QString companySkillFile()
{
    // This path lies under AppPaths, not under the per-test directory, so the file outlives a test
    // and init() has to delete it.
    return AppPaths::companySkills() + QStringLiteral("/company/SKILL.md");
}

}  // namespace

// Lets FakeResponse serve as a QTest data column. The macro specialises a template of the global
// namespace, so it has to stand outside the anonymous one.
Q_DECLARE_METATYPE(FakeResponse)

class TestWorkspaceProvisioner : public QObject {
    Q_OBJECT

    std::unique_ptr<QTemporaryDir> m_dir;
    // The stores and the provisioner are built from this object. It is declared before them so
    // that it is destroyed after them, as members go in reverse order.
    std::unique_ptr<UserDefaults> m_defaults;
    std::unique_ptr<SettingsStore> m_settings;
    std::unique_ptr<SkillStore> m_skills;
    std::unique_ptr<WorkspaceProvisioner> m_provisioner;
    std::unique_ptr<FakeHttpServer> m_server;

    // A new launch: fresh stores over the same settings file.
    void relaunch()
    {
        // The old objects go in reverse order of construction, and all are gone before a new one
        // is built, so nothing held in memory carries over. m_defaults stays, and with it the
        // service address and the cached reply.
        m_provisioner.reset();
        m_skills.reset();
        m_settings.reset();
        m_settings = std::make_unique<SettingsStore>(*m_defaults);
        m_skills = std::make_unique<SkillStore>(*m_defaults);
        m_provisioner = std::make_unique<WorkspaceProvisioner>(*m_defaults);
        // The timeout belongs to the provisioner object, so a test that wants another value must
        // set it after relaunch().
        m_provisioner->setRequestTimeout(2000);
    }
    void provision()
    {
        // waitFor() runs an event loop until the task has finished, so the outcome can be checked
        // as soon as this returns.
        QCoro::waitFor(m_provisioner->provision(*m_settings, *m_skills));
    }
    void useService(const QString &baseURL)
    {
        // Takes effect without a relaunch: refusedAndFailedPushes() changes the address under a
        // live provisioner and expects the next push to use it.
        m_defaults->setString(WorkspaceProvisioner::serviceBaseURLKey, baseURL);
    }
    // The admin reply applied and cached, as after a good launch.
    void provisionAdmin()
    {
        // The reply must be queued before the request goes out. This request counts too: tests
        // that start here expect their own first request at index 1.
        m_server->enqueue(QStringLiteral("/api/provision"),
                          FakeResponse::reply(200, json(adminReply(QStringLiteral("https://proxy.acme.test")))));
        provision();
        // A failing QCOMPARE returns from this helper only; the calling test goes on, although it
        // is already marked as failed.
        QCOMPARE(m_provisioner->role(), WorkspaceProvisioner::Role::admin);
    }

private Q_SLOTS:
    void initTestCase()
    {
        // Turns on all levels of these categories, so the search in cleanupTestCase() covers debug
        // lines as well.
        QLoggingCategory::setFilterRules(QStringLiteral("com.velnora.*=true"));
        qInstallMessageHandler(recordLog);
    }

    void init()
    {
        m_dir = std::make_unique<QTemporaryDir>();
        m_defaults = std::make_unique<UserDefaults>(m_dir->filePath(QStringLiteral("Velnora.conf")));
        keepOffline(*m_defaults);
        // A new server for each test means that request counts start from zero.
        m_server = std::make_unique<FakeHttpServer>();
        QVERIFY(m_server->isListening());
        useService(m_server->baseUrl());
        // The keyring is shared by all tests, so both accounts are set again here: an identity is
        // present, and saving an empty string clears the proxy token left by an earlier test.
        QVERIFY(KeychainHelper::save(identity, WorkspaceProvisioner::identityAccount));
        QVERIFY(KeychainHelper::save(QString(), WorkspaceProvisioner::proxyTokenAccount));
        QFile::remove(companySkillFile());
        // Comes last, so the stores start from the finished settings, keyring and skill folder.
        relaunch();
    }

    void cleanupTestCase()
    {
        // Restoring the default handler first keeps the list from growing while the loop walks it.
        qInstallMessageHandler(nullptr);
        // With an empty list the search below would pass without having checked anything.
        QVERIFY(!loggedLines().isEmpty());
        for (const QString &line : loggedLines()) {
            for (const QString &secret : {identity, proxyToken, teamKey})
                QVERIFY2(!line.contains(secret), qPrintable(line));
        }
    }

    void decodesReplies_data()
    {
        QTest::addColumn<QByteArray>("body");
        QTest::addColumn<bool>("decodes");
        QTest::newRow("role only") << QByteArray(R"({"role":"member"})") << true;
        // A null counts as a missing member, at the top level as well as inside toolConfigs, and
        // is not a type error.
        QTest::newRow("nulls read as absent")
            << QByteArray(R"({"role":"admin","company":null,"toolConfigs":{"frappeBaseURL":null},"proxyToken":null})")
            << true;
        // The unfamiliar role "x" still decodes; what a role means is settled later, when the
        // bundle is applied.
        QTest::newRow("unknown members") << QByteArray(R"({"role":"x","extra":{"a":1}})") << true;
        QTest::newRow("no role") << QByteArray(R"({"company":"Acme"})") << false;
        QTest::newRow("role not text") << QByteArray(R"({"role":1})") << false;
        // One optional member of the wrong type rejects the whole reply. A badly formed model name
        // is treated differently: it decodes and is filtered out on applying.
        QTest::newRow("seats not integer") << QByteArray(R"({"role":"admin","seats":1.5})") << false;
        QTest::newRow("nested wrong type")
            << QByteArray(R"({"role":"admin","providerConfig":{"allowedModels":["a",2]}})") << false;
        QTest::newRow("not an object") << QByteArray(R"(["role"])") << false;
        QTest::newRow("not JSON") << QByteArray("<html>") << false;
    }
    void decodesReplies()
    {
        QFETCH(QByteArray, body);
        QFETCH(bool, decodes);
        QString error;
        const auto bundle = WorkspaceBundle::decode(body, &error);
        QCOMPARE(bundle.has_value(), decodes);
        // The error text is filled exactly when decoding fails, so a caller can rely on either
        // sign.
        QCOMPARE(error.isEmpty(), decodes);
    }

    void encodingLeavesOutAbsentMembersAndTheToken()
    {
        const auto bundle = WorkspaceBundle::decode(json(adminReply(QStringLiteral("https://p.test"))));
        QVERIFY(bundle);
        // Passing false leaves the proxy token out, which is what lets the result be stored in the
        // plain settings file while the token goes to the keyring.
        const QByteArray cached = bundle->encode(false);
        QVERIFY(!cached.contains(proxyToken.toUtf8()));
        QVERIFY(!cached.contains("unknownMember"));
        auto reread = WorkspaceBundle::decode(cached);
        QVERIFY(reread);
        QCOMPARE(reread->proxyToken, std::nullopt);
        // Putting the token back must make the two bundles equal, which shows that it was the only
        // thing the round trip lost.
        reread->proxyToken = proxyToken;
        QCOMPARE(*reread, *bundle);
        // Absent members are omitted, not written as null, so a bundle with just a role encodes to
        // exactly these bytes.
        QCOMPARE(WorkspaceBundle::decode(R"({"role":"member"})")->encode(false), QByteArray(R"({"role":"member"})"));
    }

    void adminReplyIsAppliedAndCached()
    {
        provisionAdmin();
        QCOMPARE(m_server->requests().size(), 1);
        const RecordedRequest &request = m_server->requests().first();
        QCOMPARE(request.method, QByteArray("POST"));
        QCOMPARE(request.path(), QStringLiteral("/api/provision"));
        QCOMPARE(request.header("Content-Type"), QByteArray("application/json"));
        const QJsonObject body = bodyOf(request);
        // The body has exactly identity, deviceName and deviceId; any further member sent to the
        // service fails here.
        QCOMPARE(body.size(), 3);
        QCOMPARE(body.value(QStringLiteral("identity")).toString(), identity);
        QVERIFY(!body.value(QStringLiteral("deviceName")).toString().isEmpty());
        const QString deviceId = body.value(QStringLiteral("deviceId")).toString();
        // The device id is a UUID in upper case: hexadecimal groups of 8, 4, 4, 4 and 12 digits
        // joined by hyphens.
        QVERIFY(QRegularExpression(QStringLiteral("^[0-9A-F]{8}(-[0-9A-F]{4}){3}-[0-9A-F]{12}$"))
                    .match(deviceId)
                    .hasMatch());

        QCOMPARE(m_provisioner->company(), QStringLiteral("Acme"));
        // Three names were sent; "bad model" is gone and the others keep their order.
        QCOMPARE(m_provisioner->allowedModels(), (QStringList{"claude-sonnet-4-6", "gpt-5.4"}));
        QCOMPARE(m_provisioner->proxyOverride(), (ProxyOverride{"https://proxy.acme.test", proxyToken}));
        QVERIFY(m_provisioner->suppliesModels());
        QCOMPARE(m_settings->frappeBaseURL(), QStringLiteral("https://erp.acme.test"));

        QFile skill(companySkillFile());
        QVERIFY(skill.open(QIODevice::ReadOnly));
        // The company name goes into the description of the front matter, and the skill text
        // follows the closing dashes with its line breaks unchanged.
        QCOMPARE(QString::fromUtf8(skill.readAll()),
                 QStringLiteral("---\nname: company\ndescription: Acme context — escalation, policies, and tone. "
                                "Apply when answering customers or support questions.\n---\nBe kind.\nEscalate "
                                "refunds."));

        // The reply and its token are kept apart: the reply under the cache key in the settings,
        // the token in the keyring. A later launch without the service needs both.
        const std::optional<QByteArray> cached = m_defaults->data(WorkspaceProvisioner::cacheKey);
        QVERIFY(cached);
        QCOMPARE(KeychainHelper::load(WorkspaceProvisioner::proxyTokenAccount), proxyToken);

        // A second launch sends the same device and lists the skill folder once.
        relaunch();
        m_server->enqueue(QStringLiteral("/api/provision"),
                          FakeResponse::reply(200, json(adminReply(QStringLiteral("https://proxy.acme.test")))));
        provision();
        // Index 0 is the request of the first launch. The device id must survive the rebuild, or
        // the service would see a new device at each launch.
        QCOMPARE(bodyOf(m_server->requests().at(1)).value(QStringLiteral("deviceId")).toString(), deviceId);
        // Applying the same reply again must not add the folder a second time.
        QCOMPARE(m_skills->folders().count(AppPaths::companySkills()), 1);
        bool listed = false;
        for (const Skill &each : m_skills->skills())
            listed = listed || each.name == QLatin1String("company");
        QVERIFY(listed);

        // No token, key or identity in any file but the keyring's.
        const QString keyrings = QDir::homePath() + QStringLiteral("/.local/share/keyrings");
        // Walks the entire home directory, hidden files included, so the run needs a small home of
        // its own: a single file that cannot be opened fails the test. Roots may lie inside one
        // another, in which case files are merely read twice.
        for (const QString &root : {QDir::homePath(), AppPaths::root(), m_dir->path()}) {
            QDirIterator files(root, QDir::Files | QDir::Hidden, QDirIterator::Subdirectories);
            while (files.hasNext()) {
                const QString path = files.next();
                if (path.startsWith(keyrings))
                    continue;
                QFile file(path);
                QVERIFY(file.open(QIODevice::ReadOnly));
                const QByteArray bytes = file.readAll();
                QVERIFY2(!bytes.contains(proxyToken.toUtf8()) && !bytes.contains(identity.toUtf8()), qPrintable(path));
            }
        }
    }

    void unreachableServiceAppliesTheCache()
    {
        provisionAdmin();
        relaunch();
        // Building a provisioner does not load the cache; nothing is in force until provision()
        // has run.
        QCOMPARE(m_provisioner->proxyOverride(), std::nullopt);
        useService(QStringLiteral("http://127.0.0.1:%1").arg(FakeHttpServer::closedPort()));
        provision();
        QCOMPARE(m_provisioner->role(), WorkspaceProvisioner::Role::admin);
        // The address comes from the cached reply and the token from the keyring, since the cache
        // is stored without it.
        QCOMPARE(m_provisioner->proxyOverride(), (ProxyOverride{"https://proxy.acme.test", proxyToken}));
        QCOMPARE(m_provisioner->allowedModels(), (QStringList{"claude-sonnet-4-6", "gpt-5.4"}));
        QVERIFY(loggedLines().last().startsWith(QLatin1String("Provision failed: ")));
    }

    void failedRepliesAndTheCache_data()
    {
        QTest::addColumn<FakeResponse>("response");
        QTest::addColumn<bool>("cacheApplied");
        QTest::addColumn<QString>("logged");
        // The rows follow one rule. If the service answers with an error status or a redirect,
        // that answer stands and the cache is not applied. If no usable reply arrives, because it
        // is malformed, stalled or too large, the cache is applied.
        QTest::newRow("seat limit") << FakeResponse::reply(403, "{}") << false
                                    << QStringLiteral("Provision: seat limit reached");
        QTest::newRow("server error") << FakeResponse::reply(500, "{}") << false
                                      << QStringLiteral("Provision HTTP 500");
        // The redirect is not followed; status 307 is itself the result.
        QTest::newRow("redirect") << FakeResponse::reply(307, "").withHeader("Location", "https://elsewhere.test/")
                                  << false << QStringLiteral("Provision HTTP 307");
        QTest::newRow("no role") << FakeResponse::reply(200, R"({"company":"Other"})") << true
                                 << QStringLiteral("Provision failed: \"role\" is missing");
        QTest::newRow("silent") << FakeResponse::reply(200, "").endingWith(FakeResponse::Ending::Stall) << true
                                << QStringLiteral("Provision failed: ");
        // Ten bytes over the limit, and the log must name the size, not a parsing error.
        QTest::newRow("oversized") << FakeResponse::reply(200,
                                                          QByteArray(WorkspaceProvisioner::maxReplyBytes + 10, ' '))
                                   << true << QStringLiteral("Provision failed: the reply is larger than");
    }
    void failedRepliesAndTheCache()
    {
        QFETCH(FakeResponse, response);
        QFETCH(bool, cacheApplied);
        QFETCH(QString, logged);
        // The first launch fills the cache and relaunch() drops what is in memory, so a role seen
        // after the second provision() can only come from the cache.
        provisionAdmin();
        relaunch();
        // Set after relaunch(), which puts 2000 back. The short value keeps the stalled row from
        // holding up the run.
        m_provisioner->setRequestTimeout(300);
        m_server->enqueue(QStringLiteral("/api/provision"), response);
        provision();
        QCOMPARE(m_provisioner->role().has_value(), cacheApplied);
        QCOMPARE(m_provisioner->proxyOverride().has_value(), cacheApplied);
        QVERIFY2(loggedLines().last().startsWith(logged), qPrintable(loggedLines().last()));
        // One request from provisionAdmin() and one for the failing reply, so a failure is not
        // retried.
        QCOMPARE(m_server->requests().size(), 2);
    }

    void soloReplyForgetsTheWorkspace()
    {
        provisionAdmin();
        // There is no relaunch in between, so the admin state is still in memory and must be
        // cleared. The reply also carries a token, which has to be ignored for this role.
        m_server->enqueue(QStringLiteral("/api/provision"),
                          FakeResponse::reply(200, R"({"role":"solo","company":"Me","proxyToken":"x"})"));
        provision();
        QCOMPARE(m_provisioner->role(), WorkspaceProvisioner::Role::solo);
        QCOMPARE(m_provisioner->company(), QStringLiteral("Me"));
        QCOMPARE(m_provisioner->proxyToken(), std::nullopt);
        QCOMPARE(m_provisioner->proxyBaseURL(), std::nullopt);
        QVERIFY(m_provisioner->allowedModels().isEmpty());
        QVERIFY(!m_defaults->contains(WorkspaceProvisioner::cacheKey));
        QCOMPARE(KeychainHelper::load(WorkspaceProvisioner::proxyTokenAccount), QString());
        // The skill file stays on disk even though the cache, the token and the model list are
        // dropped.
        QVERIFY(QFile::exists(companySkillFile()));
    }

    void unknownRoleIsAppliedWithoutARole()
    {
        QJsonObject reply = adminReply(QStringLiteral("https://proxy.acme.test"));
        // Role names are case-sensitive: "Admin" is not "admin". The role stays unset, while the
        // rest of the reply is applied and cached.
        reply.insert(QStringLiteral("role"), QStringLiteral("Admin"));
        m_server->enqueue(QStringLiteral("/api/provision"), FakeResponse::reply(200, json(reply)));
        provision();
        QCOMPARE(m_provisioner->role(), std::nullopt);
        QVERIFY(m_provisioner->suppliesModels());
        QVERIFY(m_defaults->contains(WorkspaceProvisioner::cacheKey));
    }

    void noRequestWithoutServiceOrIdentity_data()
    {
        // Three cases in one column: no value removes the setting, "fake" keeps the server address
        // from init(), and any other text, the empty one included, is stored as the address.
        QTest::addColumn<std::optional<QString>>("service");
        QTest::addColumn<bool>("withIdentity");
        QTest::newRow("no service setting") << std::optional<QString>() << true;
        QTest::newRow("empty service") << std::optional<QString>(QString()) << true;
        QTest::newRow("plain http to another host")
            << std::optional<QString>(QStringLiteral("http://ws.example.test")) << true;
        QTest::newRow("relative") << std::optional<QString>(QStringLiteral("/api")) << true;
        QTest::newRow("no identity") << std::optional<QString>(QStringLiteral("fake")) << false;
    }
    void noRequestWithoutServiceOrIdentity()
    {
        QFETCH(std::optional<QString>, service);
        QFETCH(bool, withIdentity);
        if (!service)
            m_defaults->remove(WorkspaceProvisioner::serviceBaseURLKey);
        else if (*service != QLatin1String("fake"))
            useService(*service);
        if (!withIdentity)
            QVERIFY(KeychainHelper::save(QString(), WorkspaceProvisioner::identityAccount));
        // Without the admin role the pushes below would be refused for that reason alone, and the
        // missing service or identity would go untested.
        m_provisioner->setMembership(WorkspaceProvisioner::Role::admin, std::nullopt);
        provision();
        QVERIFY(!QCoro::waitFor(m_provisioner->setSecret(QStringLiteral("openai"), teamKey)));
        QVERIFY(!QCoro::waitFor(m_provisioner->pushConfig(QStringLiteral("skill"), std::nullopt)));
        QCOMPARE(m_server->requests().size(), 0);
    }

    void workspaceFrappeAddress_data()
    {
        // The columns are the user's address before, the address the workspace sends, and the
        // address expected afterwards. The workspace's address is taken only if the user has none
        // and it is https or plain http to the loopback host; an empty one does not erase the
        // user's.
        QTest::addColumn<QString>("users");
        QTest::addColumn<QString>("pushed");
        QTest::addColumn<QString>("kept");
        const QString https = QStringLiteral("https://erp.acme.test");
        QTest::newRow("none set") << QString() << https << https;
        QTest::newRow("the same") << https << https << https;
        QTest::newRow("another of the user's")
            << QStringLiteral("https://mine.test") << https << QStringLiteral("https://mine.test");
        QTest::newRow("http remote") << QString() << QStringLiteral("http://erp.acme.test") << QString();
        QTest::newRow("http loopback") << QString() << QStringLiteral("http://127.0.0.1:8000")
                                       << QStringLiteral("http://127.0.0.1:8000");
        QTest::newRow("empty") << QStringLiteral("https://mine.test") << QString()
                               << QStringLiteral("https://mine.test");
    }
    void workspaceFrappeAddress()
    {
        QFETCH(QString, users);
        QFETCH(QString, pushed);
        QFETCH(QString, kept);
        m_settings->setFrappeBaseURL(users);
        WorkspaceBundle bundle;
        bundle.role = QStringLiteral("member");
        bundle.toolConfigs = WorkspaceBundle::ToolConfigs{pushed};
        // Calls apply() directly, so the address rule is tested without a request.
        m_provisioner->apply(bundle, *m_settings, *m_skills);
        QCOMPARE(m_settings->frappeBaseURL(), kept);
    }

    void companyNameCannotAddFrontMatter()
    {
        // Unchanged, the line breaks in this name would start a second name field and then close
        // the front matter early.
        WorkspaceProvisioner::writeCompanySkill(QStringLiteral("Body"), QStringLiteral("Acme\rname: evil\n---"),
                                                *m_skills);
        QFile skill(companySkillFile());
        QVERIFY(skill.open(QIODevice::ReadOnly));
        const QStringList lines = QString::fromUtf8(skill.readAll()).split(QLatin1Char('\n'));
        // The five lines are the opening dashes, name, description, the closing dashes and the
        // body. Each break in the company name has become a space, giving "Acme name: evil ---"
        // within the description.
        QCOMPARE(lines.size(), 5);
        QCOMPARE(lines.at(1), QStringLiteral("name: company"));
        QVERIFY(lines.at(2).startsWith(QLatin1String("description: Acme name: evil --- context")));
        QVERIFY(!lines.at(2).contains(QLatin1Char('\r')));
    }

    void allowedModelsAreChecked()
    {
        QStringList many;
        for (int i = 0; i < 600; ++i)
            many.append(QStringLiteral("m%1").arg(i));
        // An overlong list is cut to the maximum, not refused. The 600 names all differ, so the
        // shorter result cannot come from merging duplicates.
        QCOMPARE(WorkspaceProvisioner::acceptedModels(many).size(), WorkspaceProvisioner::maxAllowedModels);
        // Empty names and names with a space or a tab are dropped. The length limit is 200
        // characters: the name of 201 goes, the one of 200 stays.
        QCOMPARE(WorkspaceProvisioner::acceptedModels({QString(), QStringLiteral("a b"), QStringLiteral("tab\tx"),
                                                       QString(201, QLatin1Char('x')), QString(200, QLatin1Char('y')),
                                                       QStringLiteral("gpt-5.4")}),
                 (QStringList{QString(200, QLatin1Char('y')), QStringLiteral("gpt-5.4")}));
    }

    void adminPushes()
    {
        provisionAdmin();
        // Answers any path from here on, as the pushes go to two different addresses.
        m_server->setResponder([](const RecordedRequest &) { return FakeResponse::reply(200, "{}"); });
        QVERIFY(QCoro::waitFor(m_provisioner->pushConfig(QStringLiteral("Skill"), QStringLiteral("https://erp.test"))));
        // An empty address leaves toolConfigs out of the body altogether, as the check on request
        // 2 shows.
        QVERIFY(QCoro::waitFor(m_provisioner->pushConfig(QStringLiteral("Skill"), QString())));
        // For the default model, nullopt and an empty string differ: nullopt omits the member,
        // while the empty string in the next call is sent as such. An empty model list is still
        // sent, as an empty array.
        QVERIFY(QCoro::waitFor(m_provisioner->pushProviderConfig({}, std::nullopt)));
        QVERIFY(QCoro::waitFor(m_provisioner->pushProviderConfig({QStringLiteral("a")}, QString())));
        QVERIFY(QCoro::waitFor(m_provisioner->setSecret(QStringLiteral("anthropic"), teamKey)));
        const QList<RecordedRequest> &requests = m_server->requests();
        // One provisioning request and five pushes, recorded in call order, so the indexes below
        // follow the calls above.
        QCOMPARE(requests.size(), 6);
        const QString deviceId = bodyOf(requests.at(0)).value(QStringLiteral("deviceId")).toString();
        for (int i = 1; i < 6; ++i) {
            QCOMPARE(requests.at(i).method, QByteArray("PUT"));
            QCOMPARE(requests.at(i).header("Content-Type"), QByteArray("application/json"));
            QCOMPARE(bodyOf(requests.at(i)).value(QStringLiteral("identity")).toString(), identity);
            QCOMPARE(bodyOf(requests.at(i)).value(QStringLiteral("deviceId")).toString(), deviceId);
        }
        QCOMPARE(requests.at(1).path(), QStringLiteral("/api/workspace/config"));
        QCOMPARE(bodyOf(requests.at(1)).value(QStringLiteral("toolConfigs")).toObject(),
                 (QJsonObject{{QStringLiteral("frappeBaseURL"), QStringLiteral("https://erp.test")}}));
        QCOMPARE(bodyOf(requests.at(1)).value(QStringLiteral("companySkill")).toString(), QStringLiteral("Skill"));
        QVERIFY(!bodyOf(requests.at(2)).contains(QStringLiteral("toolConfigs")));
        QCOMPARE(bodyOf(requests.at(3)).value(QStringLiteral("providerConfig")).toObject(),
                 (QJsonObject{{QStringLiteral("allowedModels"), QJsonArray{}}}));
        QCOMPARE(bodyOf(requests.at(4)).value(QStringLiteral("providerConfig")).toObject(),
                 (QJsonObject{{QStringLiteral("allowedModels"), QJsonArray{QStringLiteral("a")}},
                              {QStringLiteral("default"), QString()}}));
        QCOMPARE(requests.at(5).path(), QStringLiteral("/api/workspace/secret"));
        QCOMPARE(bodyOf(requests.at(5)).value(QStringLiteral("provider")).toString(), QStringLiteral("anthropic"));
        QCOMPARE(bodyOf(requests.at(5)).value(QStringLiteral("apiKey")).toString(), teamKey);
    }

    void refusedAndFailedPushes()
    {
        provisionAdmin();
        m_server->setResponder([](const RecordedRequest &) { return FakeResponse::reply(403, "{}"); });
        const qsizetype before = loggedLines().size();
        QVERIFY(!QCoro::waitFor(m_provisioner->pushProviderConfig({QStringLiteral("a")}, std::nullopt)));
        // A refused pushProviderConfig() reports only through its result and logs nothing, unlike
        // pushConfig() just below.
        QCOMPARE(loggedLines().size(), before);
        QVERIFY(!QCoro::waitFor(m_provisioner->pushConfig(QStringLiteral("Skill"), std::nullopt)));
        QCOMPARE(loggedLines().last(), QStringLiteral("pushConfig HTTP 403"));

        // With nothing listening on the port the failure is a network error and not an HTTP
        // status, so the log line takes its other form.
        useService(QStringLiteral("http://127.0.0.1:%1").arg(FakeHttpServer::closedPort()));
        QVERIFY(!QCoro::waitFor(m_provisioner->setSecret(QStringLiteral("openai"), teamKey)));
        QVERIFY2(loggedLines().last().startsWith(QLatin1String("PUT secret failed: ")),
                 qPrintable(loggedLines().last()));
        QVERIFY(!QCoro::waitFor(m_provisioner->pushConfig(QStringLiteral("Skill"), std::nullopt)));
        QVERIFY(loggedLines().last().startsWith(QLatin1String("pushConfig failed: ")));
    }

    void membersPushNothing()
    {
        m_server->enqueue(QStringLiteral("/api/provision"), FakeResponse::reply(200, R"({"role":"member"})"));
        provision();
        QCOMPARE(m_provisioner->role(), WorkspaceProvisioner::Role::member);
        QVERIFY(!QCoro::waitFor(m_provisioner->setSecret(QStringLiteral("openai"), teamKey)));
        QVERIFY(!QCoro::waitFor(m_provisioner->pushProviderConfig({QStringLiteral("a")}, std::nullopt)));
        QVERIFY(!QCoro::waitFor(m_provisioner->pushConfig(QStringLiteral("Skill"), std::nullopt)));
        // Only the provisioning request was recorded: a member's pushes are turned down locally,
        // before anything is sent.
        QCOMPARE(m_server->requests().size(), 1);
    }

    // A launch without the service: the cached reply and the keyring's token send a question to
    // the workspace's proxy with that token, never with the user's own key.
    void anOfflineLaunchAsksThroughTheCachedProxy()
    {
        // Separate from m_server, which plays the workspace service, so the question is recorded
        // apart from the provisioning traffic.
        FakeHttpServer proxy;
        QVERIFY(proxy.isListening());
        UserDefaults &standard = UserDefaults::standard();
        keepOffline(standard);
        standard.setString(WorkspaceProvisioner::serviceBaseURLKey, m_server->baseUrl());
        SettingsStore settings(standard);
        SkillStore skills(standard);
        // Gives the user a key and a backend that could be used directly, so the checks on the
        // headers and body below have something to catch.
        settings.setClaudeApiKey(QStringLiteral("sk-user-own"));
        settings.setSelectedBackend(AIBackend::claude);
        WorkspaceProvisioner &workspace = WorkspaceProvisioner::shared();
        m_server->enqueue(QStringLiteral("/api/provision"),
                          FakeResponse::reply(200, json(adminReply(proxy.baseUrl()))));
        QCoro::waitFor(workspace.provisionAtLaunch(settings, skills));
        QVERIFY(workspace.suppliesModels());

        // As at the next launch: nothing applied yet, and the service is gone.
        workspace.applyProxy(std::nullopt, std::nullopt);
        // This clears only what is in memory. The cache and the keyring token from the first
        // launch remain, and the second launch depends on them.
        workspace.setAllowedModels({});
        standard.setString(WorkspaceProvisioner::serviceBaseURLKey,
                           QStringLiteral("http://127.0.0.1:%1").arg(FakeHttpServer::closedPort()));
        QCoro::waitFor(workspace.provisionAtLaunch(settings, skills));
        // The service port is closed by now, so the models can only have come from the cache.
        QVERIFY(workspace.suppliesModels());

        const AIServicePtr service = settings.makeService();
        // The service and the stream stay in scope while the event loop runs below. No answer is
        // queued at the proxy, as only the outgoing request is examined.
        EventStream stream = service->stream({ChatMessage::user(QStringLiteral("Hi"))}, {});
        QTRY_VERIFY_WITH_TIMEOUT(!proxy.requests().isEmpty(), 10000);
        const RecordedRequest &question = proxy.requests().constFirst();
        QCOMPARE(question.path(), QStringLiteral("/anthropic/v1/messages"));
        // The workspace token travels as a bearer token, and the x-api-key header must be missing
        // entirely.
        QCOMPARE(question.header("Authorization"), QByteArray("Bearer ") + proxyToken.toUtf8());
        QVERIFY(!question.hasHeader("x-api-key"));
        QVERIFY(!question.body.contains("sk-user-own"));

        // The shared provisioner lives on after this test, so its proxy, models and membership are
        // cleared by hand.
        workspace.applyProxy(std::nullopt, std::nullopt);
        workspace.setAllowedModels({});
        workspace.setMembership(std::nullopt, std::nullopt);
    }
};

QTEST_GUILESS_MAIN(TestWorkspaceProvisioner)
#include "tst_workspaceprovisioner.moc"
