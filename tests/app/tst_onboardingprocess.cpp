#include "appbusservice.h"
#include "appdelegate.h"
#include "desktopprobe.h"
#include "fakehttpserver.h"
#include "floatingpanel.h"
#include "floatingpanelcontroller.h"
#include "modelcatalogue.h"
#include "onboardingviewmodel.h"
#include "panelrouter.h"
#include "pricingstore.h"
#include "quickitems.h"
#include "settingsstore.h"
#include "userdefaults.h"

#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QGuiApplication>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QNetworkProxy>
#include <QQuickItem>
#include <QStandardPaths>
#include <QTest>
#include <QtQuickTest/quicktest.h>

#include <memory>

namespace {

const QString kQuestion = QStringLiteral("Are you there?");

QByteArray json(const QJsonObject &object)
{
    return QJsonDocument(object).toJson(QJsonDocument::Compact);
}

// The local model server: one installed model that takes tools, and a chat that answers the
// test's question (and tells the work after an answer that there is nothing to suggest).
std::optional<FakeResponse> localServer(const RecordedRequest &request)
{
    const QString path = request.path();
    if (path == QLatin1String("/api/tags"))
        return FakeResponse::reply(200, json({{"models", QJsonArray{QJsonObject{{"name", "llama3.2:3b"}}}}}));
    if (path == QLatin1String("/api/show"))
        return FakeResponse::reply(200, json({{"capabilities", QJsonArray{"completion", "tools"}}}));
    if (path != QLatin1String("/api/chat"))
        return std::nullopt;
    const QJsonArray messages = QJsonDocument::fromJson(request.body).object().value("messages").toArray();
    const QString last = messages.isEmpty() ? QString() : messages.last().toObject().value("content").toString();
    const QJsonObject line{
        {"model", "llama3.2:3b"},
        {"message", QJsonObject{{"role", "assistant"}, {"content", last == kQuestion ? "Yes, here." : "[]"}}},
        {"done", true},
        {"done_reason", "stop"}};
    return FakeResponse::stream({json(line) + '\n'}, 0, "application/x-ndjson");
}

void writeFile(const QString &path, const QByteArray &bytes)
{
    QDir().mkpath(QFileInfo(path).absolutePath());
    QFile file(path);
    if (!file.open(QIODevice::WriteOnly) || file.write(bytes) != bytes.size())
        qFatal("cannot write %s", qPrintable(path));
}

QPoint center(QQuickItem *item)
{
    return item->mapToScene(QPointF(item->width() / 2, item->height() / 2)).toPoint();
}

}  // namespace

// A first start of the real application on a private desktop, walked through by keys and clicks
// as a new user would: the welcome, selection access (the desktop's accessibility service, off at
// first), the local model server (played on loopback), two Obsidian vaults of a fixture, the
// shortcut, and a question answered in the chat. Pictures of every step are left.
class TestOnboardingProcess : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void initTestCase()
    {
        QCOMPARE(QGuiApplication::platformName(), QStringLiteral("xcb"));
        QNetworkProxy::setApplicationProxy(QNetworkProxy::NoProxy);
        QDir().mkpath(QStringLiteral(VELNORA_SHOT_DIR));
        QVERIFY(m_server.isListening());
        m_server.setResponder(localServer);
        UserDefaults &defaults = UserDefaults::standard();
        defaults.setString(PricingStore::feedBaseURLKey, QString());
        for (AIBackend backend : allAIBackends())
            defaults.setString(ModelCatalogue::baseURLKey(backend), QString());
        defaults.setString(QStringLiteral("ollamaBaseURL"), m_server.baseUrl());

        // Two vaults Obsidian knows of, the newer first.
        const QString home = QDir::homePath();
        for (const char *name : {"Work Notes", "Journal"})
            writeFile(home + QStringLiteral("/vaults/%1/README.md").arg(QLatin1String(name)), "# Notes\nHello.\n");
        const QJsonObject vaults{{"a1", QJsonObject{{"path", home + "/vaults/Journal"}, {"ts", 1000}}},
                                 {"b2", QJsonObject{{"path", home + "/vaults/Work Notes"}, {"ts", 2000}}}};
        writeFile(QStandardPaths::writableLocation(QStandardPaths::GenericConfigLocation)
                      + QStringLiteral("/obsidian/obsidian.json"),
                  json({{"vaults", vaults}}));

        m_started.start();
        m_delegate = std::make_unique<AppDelegate>(&m_bus);
        m_delegate->applicationDidFinishLaunching();
        QVERIFY(m_delegate->panelController());
    }

    void cleanupTestCase()
    {
        m_delegate.reset();
    }

    void aNewUserGoesFromWelcomeToAnAnswer()
    {
        // The panel shows itself at the onboarding's size.
        QVERIFY(QTest::qWaitForWindowExposed(&panel(), 15000));
        QTRY_COMPARE_WITH_TIMEOUT(controller().screen(), PanelScreen::Onboarding, 15000);
        QTRY_COMPARE(panel().geometry().size(), QSize(520, 560));
        QTRY_VERIFY(item("getStarted"));
        qInfo("start to the onboarding shown: %lld ms", m_started.elapsed());
        QTRY_VERIFY(panel().isActive());
        QVERIFY(shoot("onboarding-welcome"));

        // 1. Return: "Get started".
        QTest::keyClick(&panel(), Qt::Key_Return);
        QTRY_COMPARE(step(), OnboardingViewModel::Step::Accessibility);
        QTRY_VERIFY(item("grantAccess"));
        if (!onboarding()->accessibilityGranted()) {
            QVERIFY(shoot("onboarding-access"));
            // 2. "Grant Access" switches the desktop's accessibility service on; the step moves on.
            QVERIFY(item("grantAccess")->isEnabled());
            QVERIFY(click(item("grantAccess")));
        }
        QTRY_COMPARE_WITH_TIMEOUT(step(), OnboardingViewModel::Step::Provider, 10000);

        // 3. The local server chosen: its models arrive, "Ready to go", and Return continues.
        QTRY_VERIFY(item("backend.Ollama"));
        QVERIFY(click(item("backend.Ollama")));
        // The local server's models, as the chat's picker asks for them.
        settings().refreshOllamaModels();
        QTRY_COMPARE_WITH_TIMEOUT(settings().ollamaAvailableModels(), QStringList{"llama3.2:3b"}, 15000);
        QTRY_VERIFY(item("providerReady") && item("providerReady")->isVisible());
        QTRY_VERIFY(item("onboardingContinue")->isVisible());
        QVERIFY(shoot("onboarding-provider"));
        QVERIFY(click(item("onboardingContinue")));
        QTRY_COMPARE(step(), OnboardingViewModel::Step::Knowledge);

        // 4. The two vaults, newest first; a quick double click adds the first once.
        QList<QQuickItem *> vaults;
        QTRY_VERIFY((vaults = items("vaultButton")).size() == 2);
        QCOMPARE(vaults.at(0)->property("text").toString(), QStringLiteral("Add Work Notes"));
        QVERIFY(shoot("onboarding-knowledge-vaults"));
        QVERIFY(QQuickTest::qWaitForPolish(&panel()));
        QTest::mouseDClick(&panel(), Qt::LeftButton, {}, center(vaults.at(0)));
        QTRY_COMPARE(items("onboardingBase").size(), 1);
        QTRY_COMPARE(items("vaultButton").size(), 1);
        QTRY_COMPARE(listedBases(), 1);
        QTest::qWait(500);
        QCOMPARE(listedBases(), 1);
        QTRY_VERIFY(item("onboardingContinue")->isVisible());
        QVERIFY(shoot("onboarding-knowledge"));
        QVERIFY(click(item("onboardingContinue")));
        QTRY_COMPARE(step(), OnboardingViewModel::Step::Hotkey);

        // 5. The caps of the shortcut, then Return on "Done".
        QList<QQuickItem *> caps;
        QTRY_VERIFY((caps = items("hotkeyCap")).size() == 3);
        QCOMPARE(caps.at(0)->property("label").toString(), QStringLiteral("Ctrl"));
        QCOMPARE(caps.at(2)->property("label").toString(), QStringLiteral("Space"));
        QVERIFY(shoot("onboarding-hotkey"));
        QTest::keyClick(&panel(), Qt::Key_Return);
        QTRY_COMPARE(controller().screen(), PanelScreen::Chat);
        QVERIFY(OnboardingViewModel::isCompleted(UserDefaults(UserDefaults::standardFilePath())));

        // The chat answers from the local server, and the answer is stored.
        QTRY_VERIFY(panel().isActive());
        QTRY_COMPARE(settings().ollamaModel(), QStringLiteral("llama3.2:3b"));
        for (const QChar c : kQuestion)
            QTest::keyClick(&panel(), c.toLatin1());
        QTest::keyClick(&panel(), Qt::Key_Return);
        QVERIFY2(
            DesktopProbe::waitUntil(
                [] { return DesktopProbe::storedMessages().contains(QStringLiteral("assistant: Yes, here.")); }, 20000),
            qPrintable(DesktopProbe::storedMessages().join(QLatin1Char('\n'))));
    }

    // The next start shows no onboarding.
    void aRestartGoesStraightToTheChat()
    {
        m_delegate.reset();
        m_delegate = std::make_unique<AppDelegate>(&m_bus);
        m_delegate->applicationDidFinishLaunching();
        QTest::qWait(500);
        QVERIFY(!controller().router().onboarding());
        QCOMPARE(controller().screen(), PanelScreen::Chat);
    }

private:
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
    OnboardingViewModel *onboarding() const
    {
        return controller().router().onboarding();
    }
    OnboardingViewModel::Step step() const
    {
        return onboarding() ? onboarding()->step() : OnboardingViewModel::Step::Hotkey;
    }
    QQuickItem *item(const char *name) const
    {
        return findItem(panel().rootObject(), QLatin1String(name));
    }
    QList<QQuickItem *> items(const char *name) const
    {
        QList<QQuickItem *> found;
        findItems(panel().rootObject(), QLatin1String(name), found);
        return found;
    }
    static int listedBases()
    {
        QFile file(QStandardPaths::writableLocation(QStandardPaths::GenericDataLocation)
                   + QStringLiteral("/Velnora/knowledge/index.json"));
        return file.open(QIODevice::ReadOnly) ? int(QJsonDocument::fromJson(file.readAll()).array().size()) : 0;
    }
    bool click(QQuickItem *target)
    {
        if (!target || !QQuickTest::qWaitForPolish(&panel()))
            return false;
        QTest::mouseClick(&panel(), Qt::LeftButton, {}, center(target));
        return true;
    }
    bool shoot(const char *name)
    {
        return QQuickTest::qWaitForPolish(&panel())
            && settledPicture(panel()).save(QStringLiteral(VELNORA_SHOT_DIR "/%1.png").arg(QLatin1String(name)));
    }

    FakeHttpServer m_server;
    AppBusService m_bus;
    QElapsedTimer m_started;
    std::unique_ptr<AppDelegate> m_delegate;
};

QTEST_MAIN(TestOnboardingProcess)
#include "tst_onboardingprocess.moc"
