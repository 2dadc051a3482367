#include "airtableconnector.h"
#include "appbusservice.h"
#include "appdelegate.h"
#include "commandbarviewmodel.h"
#include "desktopprobe.h"
#include "fakehttpserver.h"
#include "floatingpanel.h"
#include "floatingpanelcontroller.h"
#include "keychainhelper.h"
#include "labs.h"
#include "linearconnector.h"
#include "notionconnector.h"
#include "paneldriver.h"
#include "panelrouter.h"
#include "quickitems.h"
#include "settingsstore.h"

#include <QColor>
#include <QDir>
#include <QFile>
#include <QGuiApplication>
#include <QHostAddress>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QNetworkProxy>
#include <QQuickItem>
#include <QQuickWindow>
#include <QSettings>
#include <QTcpServer>
#include <QTest>
#include <QtQuickTest/quicktest.h>

#include <memory>

namespace {

const QString kFrappeKey = QStringLiteral("fk-4f1c9a");
const QString kFrappeSecret = QStringLiteral("fs-77b2e0");
const QString kNotionToken = QStringLiteral("secret_notion_Qx81");
const QString kAirtableToken = QStringLiteral("patAir.7731");
const QString kLinearKey = QStringLiteral("lin_api_Z93k");

QByteArray json(const QJsonObject &object)
{
    return QJsonDocument(object).toJson(QJsonDocument::Compact);
}

// A reply whose body waits for FakeHttpServer::release(), so the test sees the test running.
FakeResponse heldReply(const QByteArray &body)
{
    FakeResponse response;
    response.status = 200;
    response.framing = FakeResponse::Framing::ContentLength;
    response.headers = {{"Content-Type", "application/json"}};
    response.thenHeld(body);
    return response;
}

int requestsTo(const FakeHttpServer &server, const QString &path)
{
    int count = 0;
    for (const RecordedRequest &request : server.requests())
        count += request.path() == path ? 1 : 0;
    return count;
}

}  // namespace

// The Tools page in the real application on a private desktop with a keyring: the four
// connectors' services, a site on a port whose number starts the Frappe site's, another origin to
// redirect to and the local model server all played on loopback.
class TestToolsSettings : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void initTestCase()
    {
        QCOMPARE(QGuiApplication::platformName(), QStringLiteral("xcb"));
        QNetworkProxy::setApplicationProxy(QNetworkProxy::NoProxy);
        QDir().mkpath(QStringLiteral(VELNORA_SHOT_DIR));
        for (const FakeHttpServer *server : {&m_model, &m_frappe, &m_notion, &m_airtable, &m_linear, &m_elsewhere})
            QVERIFY(server->isListening());
        // Every address typed on the way to the Frappe site's passes this port.
        QVERIFY(m_frappe.port() >= 10000);
        QVERIFY2(m_prefix.listen(QHostAddress::LocalHost, m_frappe.port() / 10), qPrintable(m_prefix.errorString()));
        connect(&m_prefix, &QTcpServer::newConnection, this, [this] { ++m_prefixConnections; });
        serveConnectors();

        QVERIFY(DesktopProbe::writeReturningUserSettings());
        QVERIFY(DesktopProbe::writeLocalModelSettings(m_model.baseUrl()));
        {
            QSettings settings(DesktopProbe::settingsFile(), QSettings::IniFormat);
            settings.setValue(NotionConnector::apiRootKey, m_notion.baseUrl());
            settings.setValue(AirtableConnector::apiRootKey, m_airtable.baseUrl());
            settings.setValue(LinearConnector::apiRootKey, m_linear.baseUrl());
        }
        m_delegate = std::make_unique<AppDelegate>(&m_bus);
        m_delegate->applicationDidFinishLaunching();
        QVERIFY(m_delegate->panelController());
    }

    void cleanupTestCase()
    {
        m_delegate.reset();
    }

    void theConnectorSectionsFollowTheLabsSwitch()
    {
        Labs::shared().setEnabled(Labs::Feature::connectors, false);
        QVERIFY(driver().openSettingsPage("Tools", "webSearchCard"));
        QVERIFY(item("webSearchCard")->isVisible());
        QVERIFY(item("webFetchingCard")->isVisible());
        QVERIFY(item("notionCard")->isVisible());
        QVERIFY(!item("frappeCard")->isVisible());
        QVERIFY(!item("airtableCard")->isVisible());
        QVERIFY(!item("linearCard")->isVisible());
        Labs::shared().setEnabled(Labs::Feature::connectors, true);
        QTRY_VERIFY(item("frappeCard")->isVisible());
        QVERIFY(item("airtableCard")->isVisible());
        QVERIFY(item("linearCard")->isVisible());
        QVERIFY(QQuickTest::qWaitForPolish(&panel()));
        const qreal order[] = {item("webSearchCard")->y(), item("webFetchingCard")->y(), item("frappeCard")->y(),
                               item("notionCard")->y(),    item("airtableCard")->y(),    item("linearCard")->y()};
        QVERIFY(std::is_sorted(std::begin(order), std::end(order)));
        QVERIFY(!item("frappeChips")->isVisible());
    }

    // Keys are stored once typing pauses, trimmed, in the keyring; the address is stored only
    // whole, so no request leaves for an address on the way to it.
    void theFrappeSiteIsTypedAndTested()
    {
        QVERIFY(driver().typeInto("field.frappeApiKey", QStringLiteral("  ") + kFrappeKey + QStringLiteral(" ")));
        QVERIFY(driver().typeInto("field.frappeApiSecret", kFrappeSecret));
        QTRY_COMPARE_WITH_TIMEOUT(KeychainHelper::load(QStringLiteral("frappeApiKey")), kFrappeKey, 10000);
        QTRY_COMPARE_WITH_TIMEOUT(KeychainHelper::load(QStringLiteral("frappeApiSecret")), kFrappeSecret, 10000);
        QVERIFY(!item("frappeChips")->isVisible());

        // Paused between characters, but never as long as the field waits before storing.
        const QString wrong = m_frappe.baseUrl() + QStringLiteral("/erp");
        QVERIFY(driver().typeInto("field.frappeBaseURL", wrong, 120));
        QTRY_COMPARE_WITH_TIMEOUT(settings().frappeBaseURL(), wrong, 10000);
        QTRY_VERIFY(item("frappeChips")->isVisible());
        QTest::qWait(500);
        QCOMPARE(m_prefixConnections, 0);
        QVERIFY(!item("frappeTransportWarning")->isVisible());

        QVERIFY(runTest("frappeTest"));
        QTRY_COMPARE_WITH_TIMEOUT(message("frappeTest"),
                                  QStringLiteral("Endpoint not found \u2014 Base URL may be wrong (got HTTP 404)."),
                                  15000);

        // The right address, pasted; the test shows it runs until the site answers.
        QVERIFY(driver().pasteInto("field.frappeBaseURL", m_frappe.baseUrl()));
        QVERIFY(runTest("frappeTest"));
        QQuickItem *button = findItem(item("frappeTest"), QLatin1String("testConnection"));
        QTRY_VERIFY(findItem(item("frappeTest"), QLatin1String("testRunning"))->isVisible());
        QVERIFY(!button->isEnabled());
        QTRY_COMPARE_WITH_TIMEOUT(m_frappe.heldCount(), 1, 15000);
        m_frappe.release();
        QTRY_COMPARE_WITH_TIMEOUT(message("frappeTest"), QStringLiteral("Connected as ada@example.com"), 15000);
        QVERIFY(button->isEnabled());
        QCOMPARE(settings().frappeBaseURL(), m_frappe.baseUrl());

        QFile file(DesktopProbe::settingsFile());
        QVERIFY(file.open(QIODevice::ReadOnly));
        const QByteArray stored = file.readAll();
        QVERIFY(stored.contains(m_frappe.baseUrl().toLatin1()));
        QVERIFY(!stored.contains(kFrappeKey.toLatin1()));
        QVERIFY(!stored.contains(kFrappeSecret.toLatin1()));
        QCOMPARE(m_prefixConnections, 0);
    }

    void aPlainHttpAddressElsewhereIsWarnedAbout_data()
    {
        QTest::addColumn<QString>("address");
        QTest::addColumn<bool>("warned");
        QTest::newRow("http elsewhere") << QStringLiteral("http://erp.example.com") << true;
        QTest::newRow("https elsewhere") << QStringLiteral("https://erp.example.com") << false;
        QTest::newRow("http on this machine") << QStringLiteral("http://localhost:8000") << false;
    }

    void aPlainHttpAddressElsewhereIsWarnedAbout()
    {
        QFETCH(QString, address);
        QFETCH(bool, warned);
        QVERIFY(driver().pasteInto("field.frappeBaseURL", address));
        QTRY_COMPARE(item("frappeTransportWarning")->isVisible(), warned);
    }

    // The token is tested the moment it is typed; then a wrong one is refused.
    void notionIsTestedWithTheTokenJustTyped()
    {
        QVERIFY(driver().pasteInto("field.frappeBaseURL", m_frappe.baseUrl()));
        QVERIFY(!item("notionChips")->isVisible());
        QVERIFY(driver().typeInto("field.notionApiKey", kNotionToken));
        QVERIFY(runTest("notionTest"));
        QTRY_COMPARE_WITH_TIMEOUT(message("notionTest"), QStringLiteral("Connected as Velnora \u00b7 Acme"), 15000);
        QCOMPARE(KeychainHelper::load(QStringLiteral("notionApiKey")), kNotionToken);
        QVERIFY(item("notionChips")->isVisible());

        QVERIFY(driver().typeInto("field.notionApiKey", QStringLiteral("secret_wrong")));
        QVERIFY(runTest("notionTest"));
        QTRY_COMPARE_WITH_TIMEOUT(message("notionTest"),
                                  QStringLiteral("Token rejected. Check Settings \u2192 Tools \u2192 Notion."), 15000);
        QVERIFY(findItem(item("notionTest"), QLatin1String("testConnection"))->isEnabled());
        QVERIFY(driver().shoot("settings-tools", "frappeTest", 150));
    }

    // A redirect to another origin is not followed with the token.
    void airtableIsNotFollowedElsewhere()
    {
        QVERIFY(driver().typeInto("field.airtableApiKey", QStringLiteral("patRedirect")));
        QVERIFY(runTest("airtableTest"));
        QTRY_VERIFY_WITH_TIMEOUT(!message("airtableTest").isEmpty(), 15000);
        QVERIFY2(failed("airtableTest"), qPrintable(message("airtableTest")));
        QCOMPARE(m_airtable.requests().last().path(), QStringLiteral("/v0/meta/whoami"));
        QCOMPARE(m_elsewhere.requests().size(), 0);

        QVERIFY(driver().typeInto("field.airtableApiKey", kAirtableToken));
        QVERIFY(runTest("airtableTest"));
        QTRY_COMPARE_WITH_TIMEOUT(message("airtableTest"), QStringLiteral("Connected as grace@example.com"), 15000);
        QCOMPARE(m_elsewhere.requests().size(), 0);
    }

    void linearSaysWhatIsMissing()
    {
        QVERIFY(!item("linearChips")->isVisible());
        QVERIFY(runTest("linearTest"));
        QTRY_COMPARE_WITH_TIMEOUT(message("linearTest"), QStringLiteral("Paste your personal API key."), 15000);
        QCOMPARE(requestsTo(m_linear, QStringLiteral("/graphql")), 0);

        QVERIFY(driver().typeInto("field.linearApiKey", kLinearKey));
        QVERIFY(runTest("linearTest"));
        QTRY_COMPARE_WITH_TIMEOUT(message("linearTest"), QStringLiteral("Connected as Lin \u00b7 lin@example.com"),
                                  15000);
        QTRY_VERIFY(item("linearChips")->isVisible());
        QCOMPARE(KeychainHelper::load(QStringLiteral("linearApiKey")), kLinearKey);
    }

    // A chip puts its prompt into the chat input and shows the chat; nothing is asked.
    void aChipFillsTheChatInput()
    {
        QQuickItem *chip = item("chip.Show open issues in the ENG team");
        QVERIFY(chip);
        QVERIFY(driver().shoot("settings-tools-chips", "linearCard", 8));
        m_delegate->panelController()->viewModel().setInputText(QStringLiteral("something typed before"));
        QVERIFY(driver().click(chip));
        QTRY_COMPARE_WITH_TIMEOUT(controller().screen(), PanelScreen::Chat, 15000);
        QCOMPARE(controller().viewModel().inputText(), QStringLiteral("Show open issues in the ENG team"));
        QTest::qWait(1000);
        QCOMPARE(requestsTo(m_model, QStringLiteral("/api/chat")), 0);
        QVERIFY(DesktopProbe::storedMessages().isEmpty());
    }

private:
    void serveConnectors()
    {
        const QString frappeAuth = QStringLiteral("token %1:%2").arg(kFrappeKey, kFrappeSecret);
        m_frappe.setResponder([frappeAuth](const RecordedRequest &request) -> std::optional<FakeResponse> {
            if (request.header("Authorization") != frappeAuth.toLatin1())
                return FakeResponse::reply(401, R"({"exc_type":"AuthenticationError"})");
            if (request.path() == QLatin1String("/api/method/frappe.auth.get_logged_user"))
                return heldReply(R"({"message":"ada@example.com"})");
            if (request.path().startsWith(QLatin1String("/erp/")))
                return FakeResponse::reply(404, "<html>Not Found</html>", "text/html");
            return FakeResponse::reply(200, R"({"data":[]})");
        });
        m_notion.setResponder([](const RecordedRequest &request) -> std::optional<FakeResponse> {
            if (request.header("Authorization") != "Bearer " + kNotionToken.toLatin1())
                return FakeResponse::reply(401, R"({"object":"error","code":"unauthorized"})");
            if (request.path() == QLatin1String("/v1/users/me"))
                return FakeResponse::reply(
                    200, json({{"name", "Velnora"}, {"bot", QJsonObject{{"workspace_name", "Acme"}}}}));
            return FakeResponse::reply(200, R"({"results":[]})");
        });
        const QByteArray elsewhere = m_elsewhere.baseUrl().toLatin1();
        m_airtable.setResponder([elsewhere](const RecordedRequest &request) -> std::optional<FakeResponse> {
            if (request.header("Authorization") == "Bearer patRedirect")
                return FakeResponse::reply(307, "").withHeader("Location", elsewhere + "/v0/meta/whoami");
            if (request.header("Authorization") != "Bearer " + kAirtableToken.toLatin1())
                return FakeResponse::reply(401, R"({"error":"AUTHENTICATION_REQUIRED"})");
            if (request.path() == QLatin1String("/v0/meta/whoami"))
                return FakeResponse::reply(200, json({{"email", "grace@example.com"}}));
            return FakeResponse::reply(200, R"({"bases":[]})");
        });
        m_linear.setResponder([](const RecordedRequest &request) -> std::optional<FakeResponse> {
            if (request.header("Authorization") != kLinearKey.toLatin1())
                return FakeResponse::reply(401, R"({"errors":[{"message":"Authentication required"}]})");
            return FakeResponse::reply(
                200,
                json({{"data",
                       QJsonObject{{"viewer", QJsonObject{{"name", "Lin"}, {"email", "lin@example.com"}}},
                                   {"teams", QJsonObject{{"nodes", QJsonArray{}}}}}}}));
        });
    }

    FloatingPanelController &controller() const
    {
        return *m_delegate->panelController();
    }
    FloatingPanel &panel() const
    {
        return controller().panel();
    }
    SettingsStore &settings() const
    {
        return m_delegate->settingsStore();
    }
    QQuickItem *item(const char *name) const
    {
        return findItem(panel().rootObject(), QLatin1String(name));
    }
    QString message(const char *row) const
    {
        QQuickItem *text = findItem(item(row), QLatin1String("testMessage"));
        return text && text->isVisible() ? text->property("text").toString() : QString();
    }

    // The row shows its message in red.
    bool failed(const char *row) const
    {
        QQuickItem *text = findItem(item(row), QLatin1String("testMessage"));
        return text && text->property("color").value<QColor>() == QColor(QStringLiteral("#ff453a"));
    }

    bool runTest(const char *row)
    {
        QQuickItem *button = findItem(item(row), QLatin1String("testConnection"));
        return driver().reveal(item(row), 120) && driver().click(button);
    }
    PanelDriver driver() const
    {
        return PanelDriver(*m_delegate);
    }

    FakeHttpServer m_model;
    FakeHttpServer m_frappe;
    FakeHttpServer m_notion;
    FakeHttpServer m_airtable;
    FakeHttpServer m_linear;
    FakeHttpServer m_elsewhere;
    QTcpServer m_prefix;
    int m_prefixConnections = 0;
    AppBusService m_bus;
    std::unique_ptr<AppDelegate> m_delegate;
};

QTEST_MAIN(TestToolsSettings)
#include "tst_toolssettings.moc"
