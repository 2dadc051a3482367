#include "appbusservice.h"
#include "appdelegate.h"
#include "desktopprobe.h"
#include "fakehttpserver.h"
#include "floatingpanel.h"
#include "floatingpanelcontroller.h"
#include "keychainhelper.h"
#include "modelcatalogue.h"
#include "paneldriver.h"
#include "panelrouter.h"
#include "quickitems.h"
#include "settingsstore.h"
#include "userdefaults.h"

#include <QClipboard>
#include <QDir>
#include <QFile>
#include <QGuiApplication>
#include <QImage>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QNetworkProxy>
#include <QPainter>
#include <QQuickItem>
#include <QQuickWindow>
#include <QScreen>
#include <QTest>
#include <QtQuickTest/quicktest.h>

#include <memory>
#include <utility>

namespace {

const QString kQuestion = QStringLiteral("Which model answers?");
const QString kClaudeKey = QStringLiteral("sk-ant-api03-desktop-Kq7");

QByteArray json(const QJsonObject &object)
{
    return QJsonDocument(object).toJson(QJsonDocument::Compact);
}

// The local model server: two installed models that accept tools, and a chat that answers the
// test's question (and tells the work after an answer that there is nothing to suggest).
std::optional<FakeResponse> localServer(const RecordedRequest &request)
{
    const QString path = request.path();
    if (path == QLatin1String("/api/tags")) {
        return FakeResponse::reply(
            200,
            json({{"models", QJsonArray{QJsonObject{{"name", "llama3.2:3b"}}, QJsonObject{{"name", "qwen3:8b"}}}}}));
    }
    if (path == QLatin1String("/api/show"))
        return FakeResponse::reply(200, json({{"capabilities", QJsonArray{"completion", "tools"}}}));
    if (path != QLatin1String("/api/chat"))
        return std::nullopt;
    const QJsonObject body = QJsonDocument::fromJson(request.body).object();
    const QJsonArray messages = body.value(QLatin1String("messages")).toArray();
    const QString last = messages.isEmpty() ? QString() : messages.last().toObject().value("content").toString();
    const QString content
        = last == kQuestion ? QStringLiteral("The local one, ") + body.value("model").toString() : QStringLiteral("[]");
    const QJsonObject line{{"model", body.value("model")},
                           {"message", QJsonObject{{"role", "assistant"}, {"content", content}}},
                           {"done", true},
                           {"done_reason", "stop"},
                           {"prompt_eval_count", 90},
                           {"eval_count", 7}};
    return FakeResponse::stream({json(line) + '\n'}, 0, "application/x-ndjson");
}

}  // namespace

// A new user sets Velnora up in the real application on a private desktop with a tray and a
// keyring: the local backend pointed at a local server (played on loopback), its model picked
// under the input, a question answered; then a hosted backend with a pasted key, which the
// keyring keeps and the settings file does not.
class TestProviderSetup : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void initTestCase()
    {
        QCOMPARE(QGuiApplication::platformName(), QStringLiteral("xcb"));
        QNetworkProxy::setApplicationProxy(QNetworkProxy::NoProxy);
        QDir().mkpath(QStringLiteral(VELNORA_SHOT_DIR));
        QVERIFY(m_server.isListening());
        m_server.setResponder(localServer);
        // Nothing is fetched from outside this machine; Anthropic's model list comes from loopback.
        UserDefaults &defaults = UserDefaults::standard();
        for (AIBackend backend : allAIBackends())
            defaults.setString(ModelCatalogue::baseURLKey(backend), QString());
        defaults.setString(ModelCatalogue::baseURLKey(AIBackend::claude), m_server.baseUrl());
        m_server.enqueue(QStringLiteral("/v1/models"),
                         FakeResponse::reply(200,
                                             json({{"data",
                                                    QJsonArray{QJsonObject{{"id", "claude-sonnet-4-6"}},
                                                               QJsonObject{{"id", "claude-2.1"}},
                                                               QJsonObject{{"id", "claude-opus-4-6"}}}}})));

        m_delegate = std::make_unique<AppDelegate>(&m_bus);
        m_delegate->applicationDidFinishLaunching();
        QVERIFY(m_delegate->panelController());
    }

    void cleanupTestCase()
    {
        m_delegate.reset();
    }

    void aLocalServerAnswersOnceItsModelIsPicked()
    {
        // The first start: the setup, then the settings from the tray.
        QVERIFY(QTest::qWaitForWindowExposed(&panel(), 15000));
        QTRY_COMPARE_WITH_TIMEOUT(controller().screen(), PanelScreen::Onboarding, 15000);
        QTRY_VERIFY(item("getStarted"));
        controller().router().onboarding()->finish();
        QTRY_COMPARE_WITH_TIMEOUT(controller().screen(), PanelScreen::Chat, 15000);
        QVERIFY(openAIPage());

        QVERIFY(click(item("backend.Ollama")));
        QVERIFY(click(item("advancedToggle")));
        QTRY_VERIFY(item("serverUrlField")->isVisible());
        QVERIFY(click(item("serverUrlField")));
        QTest::keyClick(&panel(), Qt::Key_A, Qt::ControlModifier);
        type(m_server.baseUrl());
        QTRY_COMPARE(settings().ollamaBaseURL(), m_server.baseUrl());

        // Back in the chat the picker lists the server's models; one is picked.
        QVERIFY(click(item("backToChat")));
        QTRY_COMPARE_WITH_TIMEOUT(controller().screen(), PanelScreen::Chat, 15000);
        QTRY_COMPARE_WITH_TIMEOUT(settings().ollamaAvailableModels(), (QStringList{"llama3.2:3b", "qwen3:8b"}), 15000);
        QQuickWindow *popover = openPicker();
        QVERIFY(popover);
        QTRY_VERIFY(findItem(popover->contentItem(), QLatin1String("modelGroup.Ollama")));
        QVERIFY(clickIn(popover, findItem(popover->contentItem(), QLatin1String("modelRow.qwen3:8b"))));
        QTRY_VERIFY(!popover->isVisible());
        QCOMPARE(settings().selectedBackend(), AIBackend::ollama);
        QCOMPARE(settings().ollamaModel(), QStringLiteral("qwen3:8b"));
        QTRY_COMPARE(item("modelPickerLabel")->property("text").toString(), QStringLiteral("qwen3:8b"));

        QTRY_VERIFY(panel().isActive());
        type(kQuestion);
        QTest::keyClick(&panel(), Qt::Key_Return);
        const QString answer = QStringLiteral("assistant: The local one, qwen3:8b");
        QVERIFY2(DesktopProbe::waitUntil([&] { return DesktopProbe::storedMessages().contains(answer); }, 20000),
                 qPrintable(DesktopProbe::storedMessages().join(QLatin1Char('\n'))));
    }

    void aPastedKeyGoesToTheKeyringAndItsModelsToThePicker()
    {
        QVERIFY(openAIPage());
        QVERIFY(click(item("backend.Claude")));
        QTRY_COMPARE(settings().selectedBackend(), AIBackend::claude);
        QVERIFY(click(item("apiKeyField")));
        QTRY_VERIFY(item("apiKeyField")->hasActiveFocus());
        QGuiApplication::clipboard()->setText(kClaudeKey + QLatin1Char('\n'));
        QTest::keyClick(&panel(), Qt::Key_V, Qt::ControlModifier);

        QTRY_COMPARE_WITH_TIMEOUT(KeychainHelper::load(QStringLiteral("claudeApiKey")), kClaudeKey, 15000);
        QCOMPARE(settings().claudeApiKey(), kClaudeKey);
        QTRY_COMPARE_WITH_TIMEOUT(settings().claudeAvailableModels(),
                                  (QStringList{"claude-2.1", "claude-opus-4-6", "claude-sonnet-4-6"}), 15000);
        QFile file(DesktopProbe::settingsFile());
        QVERIFY(file.open(QIODevice::ReadOnly));
        const QByteArray stored = file.readAll();
        QVERIFY(stored.contains("selectedBackend=Claude"));
        QVERIFY(!stored.contains(kClaudeKey.toLatin1()));
        QVERIFY(shoot(panel(), "settings-ai"));

        // The picker groups the chat models by provider; a choice switches backend and model.
        QVERIFY(click(item("backToChat")));
        QTRY_COMPARE_WITH_TIMEOUT(controller().screen(), PanelScreen::Chat, 15000);
        QQuickWindow *popover = openPicker();
        QVERIFY(popover);
        QTRY_VERIFY(findItem(popover->contentItem(), QLatin1String("modelGroup.Claude")));
        QVERIFY(findItem(popover->contentItem(), QLatin1String("modelGroup.Ollama")));
        QVERIFY(!findItem(popover->contentItem(), QLatin1String("modelRow.claude-2.1")));
        QVERIFY(shootScreen(popover, "model-picker"));
        QVERIFY(clickIn(popover, findItem(popover->contentItem(), QLatin1String("modelRow.claude-opus-4-6"))));
        QTRY_VERIFY(!popover->isVisible());
        QCOMPARE(settings().selectedBackend(), AIBackend::claude);
        QCOMPARE(settings().claudeModel(), QStringLiteral("claude-opus-4-6"));

        // Escape closes the list, and only the list.
        popover = openPicker();
        QVERIFY(popover);
        QTest::keyClick(popover, Qt::Key_Escape);
        QTRY_VERIFY(!popover->isVisible());
        QVERIFY(panel().isVisible());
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
    QQuickItem *item(const char *name) const
    {
        return findItem(panel().rootObject(), QLatin1String(name));
    }

    // The picker's window, opened from its button.
    QQuickWindow *openPicker()
    {
        QQuickItem *button = item("modelPickerButton");
        if (!button || !click(button))
            return nullptr;
        auto *popover = button->property("popover").value<QQuickWindow *>();
        if (!popover || !QTest::qWaitForWindowExposed(popover, 15000))
            return nullptr;
        return QQuickTest::qWaitForPolish(popover) ? popover : nullptr;
    }

    bool openAIPage()
    {
        return driver().openSettingsPage("AI", "backend.Ollama") && item("providerCard");
    }
    bool click(QQuickItem *target)
    {
        return driver().click(target);
    }
    PanelDriver driver() const
    {
        return PanelDriver(*m_delegate);
    }
    static bool clickIn(QQuickWindow *window, QQuickItem *target)
    {
        if (!target || !QQuickTest::qWaitForPolish(window))
            return false;
        QTest::mouseClick(window, Qt::LeftButton, {}, PanelDriver::center(target));
        return true;
    }
    void type(const QString &text)
    {
        for (const QChar c : text)
            QTest::keyClick(&panel(), c.toLatin1());
    }

    static bool shoot(QQuickWindow &window, const char *name)
    {
        return QQuickTest::qWaitForPolish(&window)
            && settledPicture(window).save(QStringLiteral(VELNORA_SHOT_DIR "/%1.png").arg(QLatin1String(name)));
    }
    // The panel with the pop-up window where it stands on screen, as a person sees them.
    bool shootScreen(QQuickWindow *popover, const char *name)
    {
        const QImage list = settledPicture(*popover);
        const QImage chat = settledPicture(panel());
        const QRect both = panel().frameGeometry().united(popover->frameGeometry());
        QImage shot(both.size(), QImage::Format_ARGB32);
        shot.fill(Qt::black);
        QPainter painter(&shot);
        painter.drawImage(panel().position() - both.topLeft(), chat);
        painter.drawImage(popover->position() - both.topLeft(), list);
        painter.end();
        return shot.save(QStringLiteral(VELNORA_SHOT_DIR "/%1.png").arg(QLatin1String(name)));
    }

    FakeHttpServer m_server;
    AppBusService m_bus;
    std::unique_ptr<AppDelegate> m_delegate;
};

QTEST_MAIN(TestProviderSetup)
#include "tst_providersetup.moc"
