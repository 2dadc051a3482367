#include <QDir>
#include <QElapsedTimer>
#include <QImage>
#include <QProcess>
#include <QRect>
#include <QRegularExpression>
#include <QSettings>
#include <QStandardPaths>
#include <QTest>

#include <functional>
#include <optional>

namespace {
QString run(const QString &program, const QStringList &arguments)
{
    QProcess process;
    process.start(program, arguments);
    process.waitForFinished(15000);
    return QString::fromLocal8Bit(process.readAllStandardOutput());
}

bool xdotool(const QStringList &arguments)
{
    return QProcess::execute(QStringLiteral("xdotool"), arguments) == 0;
}

// Polls a check that runs other programs, for at most `ms` of wall-clock time.
bool waitUntil(const std::function<bool()> &check, int ms)
{
    QElapsedTimer clock;
    clock.start();
    while (!check()) {
        if (clock.elapsed() > ms)
            return false;
        QTest::qWait(100);
    }
    return true;
}

struct XWindow
{
    QString id;
    QString name;
    QString wmClass;
    QRect rect;  // on screen
    int depth = 0;
};

// Every window below the root, from `xwininfo -root -tree`.
QList<XWindow> windowTree()
{
    static const QRegularExpression line(QStringLiteral(
        R"re(^(\s*)(0x[0-9a-f]+) (?:"([^"]*)"|\(has no name\)): \(([^)]*)\)\s+(\d+)x(\d+)\+-?\d+\+-?\d+\s+\+(-?\d+)\+(-?\d+))re"));
    QList<XWindow> windows;
    const QStringList lines = run(QStringLiteral("xwininfo"), {QStringLiteral("-root"), QStringLiteral("-tree")})
                                  .split(QLatin1Char('\n'));
    for (const QString &text : lines) {
        const QRegularExpressionMatch m = line.match(text);
        if (!m.hasMatch())
            continue;
        windows << XWindow{m.captured(2), m.captured(3), m.captured(4),
                           QRect(m.captured(7).toInt(), m.captured(8).toInt(), m.captured(5).toInt(),
                                 m.captured(6).toInt()),
                           int(m.captured(1).size())};
    }
    return windows;
}

bool panelShown(QRect *rect = nullptr)
{
    for (const XWindow &window : windowTree()) {
        if (window.name != QStringLiteral("Velnora") || window.rect.width() < 500)
            continue;
        const QString state = run(QStringLiteral("xwininfo"), {QStringLiteral("-id"), window.id});
        if (state.contains(QStringLiteral("Map State: IsViewable"))) {
            if (rect)
                *rect = window.rect;
            return true;
        }
    }
    return false;
}

// Our icon window inside trayer's panel window.
std::optional<QRect> trayIcon()
{
    const QList<XWindow> windows = windowTree();
    for (qsizetype i = 0; i < windows.size(); ++i) {
        if (windows[i].wmClass != QStringLiteral("\"panel\" \"trayer\""))
            continue;
        for (qsizetype j = i + 1; j < windows.size() && windows[j].depth > windows[i].depth; ++j) {
            if (windows[j].wmClass == QStringLiteral("\"velnora\" \"Velnora\""))
                return windows[j].rect;
        }
    }
    return std::nullopt;
}

bool trayIconDocked()
{
    return trayIcon().has_value();
}

// The program answers on the session bus once its start-up is over and its event loop runs: calls
// to its objects are served on its main thread.
bool startedUp()
{
    QProcess introspect;
    introspect.start(QStringLiteral("gdbus"),
                     {QStringLiteral("introspect"), QStringLiteral("--session"), QStringLiteral("--dest"),
                      QStringLiteral("app.velnora.Velnora"), QStringLiteral("--object-path"),
                      QStringLiteral("/app/velnora/Velnora")});
    return introspect.waitForFinished(15000) && introspect.exitStatus() == QProcess::NormalExit &&
           introspect.exitCode() == 0 && introspect.readAllStandardOutput().contains("Toggle");
}

QString settingsFile()
{
    return QStandardPaths::writableLocation(QStandardPaths::GenericConfigLocation) +
           QStringLiteral("/Velnora/Velnora.conf");
}

// Our menu's window: smaller than the panel, larger than the icon, and mapped.
bool trayMenuShown()
{
    for (const XWindow &window : windowTree()) {
        if (window.wmClass != QStringLiteral("\"velnora\" \"Velnora\"") || window.rect.width() >= 500 ||
            window.rect.width() < 60 || window.rect.height() < 40)
            continue;
        if (run(QStringLiteral("xwininfo"), {QStringLiteral("-id"), window.id}).contains(QStringLiteral("Map State: IsViewable")))
            return true;
    }
    return false;
}

// Opens the tray item's menu with a right click and picks an entry by keyboard.
bool chooseFromTrayMenu(const QStringList &keys)
{
    // The tray host may still be laying its icons out (after a restart, say): aim again if the
    // menu does not come.
    bool shown = false;
    for (int attempt = 0; attempt < 3 && !shown; ++attempt) {
        const std::optional<QRect> icon = trayIcon();
        if (!icon)
            return false;
        if (!xdotool({QStringLiteral("mousemove"), QString::number(icon->center().x()),
                      QString::number(icon->center().y()), QStringLiteral("click"), QStringLiteral("3")}))
            return false;
        shown = waitUntil(trayMenuShown, 4000);
    }
    if (!shown)
        return false;
    QStringList arguments{QStringLiteral("key"), QStringLiteral("--delay"), QStringLiteral("150")};
    return xdotool(arguments + keys) && waitUntil([] { return !trayMenuShown(); }, 10000);
}
}  // namespace

// The real program on a private desktop with openbox, trayer and a session bus.
class TestShellProcess : public QObject
{
    Q_OBJECT
private slots:
    void initTestCase()
    {
        // A user who has been through the onboarding; no outside host is ever asked for prices or
        // model lists.
        QSettings settings(settingsFile(), QSettings::IniFormat);
        settings.setValue(QStringLiteral("Velnora.hasCompletedOnboarding"), true);
        settings.setValue(QStringLiteral("pricingFeedBaseURL"), QString());
        for (const char *backend : {"Claude", "OpenAI", "Gemini", "Grok", "Groq"})
            settings.setValue(QStringLiteral("modelListBaseURL.") + QLatin1String(backend), QString());
        settings.sync();
        QCOMPARE(settings.status(), QSettings::NoError);
        startApp();
    }

    void cleanupTestCase() { stopApp(); }

    void theHotKeyShowsAndHidesThePanel()
    {
        QVERIFY(xdotool({QStringLiteral("key"), QStringLiteral("ctrl+shift+space")}));
        // 580 wide, as high as a new conversation asks, centred 30 % down the 1920x1080 screen (once
        // the window manager has placed it).
        const QRect expected(670, 324, 580, 520);
        QRect rect;
        QVERIFY(waitUntil([&rect] { return panelShown(&rect); }, 10000));
        waitUntil([&] { return panelShown(&rect) && rect == expected; }, 5000);
        QCOMPARE(rect, expected);
        // The screenshot is kept for a person to look at, once the panel's dark backdrop is on screen.
        QDir().mkpath(QStringLiteral(VELNORA_SHOT_DIR));
        const QString shot = QStringLiteral(VELNORA_SHOT_DIR "/shell-panel.png");
        const bool drawn = waitUntil(
            [&] {
                if (QProcess::execute(QStringLiteral("import"), {QStringLiteral("-window"), QStringLiteral("root"), shot}))
                    return false;
                const QImage image(shot);
                return !image.isNull() && image.pixelColor(rect.center().x(), rect.bottom() - 30).lightness() < 60;
            },
            10000);
        QVERIFY(drawn);

        QVERIFY(xdotool({QStringLiteral("key"), QStringLiteral("ctrl+shift+space")}));
        QVERIFY(waitUntil([] { return !panelShown(); }, 10000));
    }

    void holdingTheChordTogglesOnce()
    {
        QVERIFY(xdotool({QStringLiteral("keydown"), QStringLiteral("ctrl+shift+space")}));
        QTest::qWait(1500);
        QVERIFY(xdotool({QStringLiteral("keyup"), QStringLiteral("ctrl+shift+space")}));
        QVERIFY(waitUntil([] { return panelShown(); }, 10000));
        QTest::qWait(300);
        QVERIFY(panelShown());
        QVERIFY(xdotool({QStringLiteral("key"), QStringLiteral("ctrl+shift+space")}));
        QVERIFY(waitUntil([] { return !panelShown(); }, 10000));
    }

    void aSecondStartTogglesTheFirstAndExits()
    {
        for (bool shownAfter : {true, false}) {
            QProcess second;
            second.start(QStringLiteral(VELNORA_BINARY), {});
            QVERIFY(second.waitForFinished(15000));
            QCOMPARE(second.exitStatus(), QProcess::NormalExit);
            QCOMPARE(second.exitCode(), 0);
            QVERIFY(waitUntil([shownAfter] { return panelShown() == shownAfter; }, 10000));
        }
        QCOMPARE(m_app.state(), QProcess::Running);
    }

    void aClickOutsideHidesThePanel()
    {
        QVERIFY(xdotool({QStringLiteral("key"), QStringLiteral("ctrl+shift+space")}));
        QVERIFY(waitUntil([] { return panelShown(); }, 10000));
        QVERIFY(xdotool({QStringLiteral("mousemove"), QStringLiteral("40"), QStringLiteral("40"),
                         QStringLiteral("click"), QStringLiteral("1")}));
        QVERIFY(waitUntil([] { return !panelShown(); }, 10000));
    }

    void theTrayMenuOpensThePanelAndTheSettings()
    {
        QVERIFY(chooseFromTrayMenu({QStringLiteral("Down"), QStringLiteral("Return")}));
        QVERIFY(waitUntil([] { return panelShown(); }, 10000));
        QVERIFY(chooseFromTrayMenu({QStringLiteral("Down"), QStringLiteral("Return")}));
        QVERIFY(waitUntil([] { return !panelShown(); }, 10000));

        QVERIFY(chooseFromTrayMenu({QStringLiteral("Down"), QStringLiteral("Down"), QStringLiteral("Return")}));
        QRect rect;
        QVERIFY(waitUntil([&rect] { return panelShown(&rect) && rect.size() == QSize(760, 560); }, 10000));
        QVERIFY(xdotool({QStringLiteral("key"), QStringLiteral("Escape")}));
        QVERIFY(waitUntil([&rect] { return panelShown(&rect) && rect.size() == QSize(580, 520); }, 10000));
        QVERIFY(xdotool({QStringLiteral("key"), QStringLiteral("ctrl+shift+space")}));
        QVERIFY(waitUntil([] { return !panelShown(); }, 10000));
    }

    void theUsersSizeSurvivesARestart()
    {
        QVERIFY(xdotool({QStringLiteral("key"), QStringLiteral("ctrl+shift+space")}));
        QRect frame;
        QVERIFY(waitUntil([&frame] { return panelShown(&frame); }, 10000));
        // Dragging the bottom-right corner, with pauses a hand would make.
        QVERIFY(xdotool({QStringLiteral("mousemove"), QString::number(frame.right() - 1),
                         QString::number(frame.bottom() - 1)}));
        QTest::qWait(300);
        QVERIFY(xdotool({QStringLiteral("mousedown"), QStringLiteral("1")}));
        QTest::qWait(300);
        QVERIFY(xdotool({QStringLiteral("mousemove_relative"), QStringLiteral("--"), QStringLiteral("50"),
                         QStringLiteral("60")}));
        QTest::qWait(200);
        QVERIFY(xdotool({QStringLiteral("mousemove_relative"), QStringLiteral("--"), QStringLiteral("10"),
                         QStringLiteral("20")}));
        QTest::qWait(200);
        QVERIFY(xdotool({QStringLiteral("mouseup"), QStringLiteral("1")}));
        const QSize resized = frame.size() + QSize(60, 80);
        QVERIFY(waitUntil([&] { return panelShown(&frame) && frame.size() == resized; }, 10000));
        QVERIFY(waitUntil(
            [&] {
                QSettings stored(settingsFile(), QSettings::IniFormat);
                return stored.value(QStringLiteral("Velnora.panelWidth")).toInt() == resized.width() &&
                       stored.value(QStringLiteral("Velnora.panelHeight")).toInt() == resized.height();
            },
            10000));

        stopApp();
        startApp();
        QVERIFY(xdotool({QStringLiteral("key"), QStringLiteral("ctrl+shift+space")}));
        QVERIFY(waitUntil([&] { return panelShown(&frame) && frame.size() == resized; }, 10000));
        QVERIFY(xdotool({QStringLiteral("key"), QStringLiteral("ctrl+shift+space")}));
        QVERIFY(waitUntil([] { return !panelShown(); }, 10000));
    }

    // Last: it ends the program.
    void quittingFromTheTrayMenuEndsTheProgram()
    {
        // Up from no entry chooses the last one.
        QVERIFY(chooseFromTrayMenu({QStringLiteral("Up"), QStringLiteral("Return")}));
        QVERIFY(m_app.waitForFinished(10000));
        QCOMPARE(m_app.exitStatus(), QProcess::NormalExit);
        QCOMPARE(m_app.exitCode(), 0);
    }

private:
    void startApp()
    {
        m_app.setProcessChannelMode(QProcess::ForwardedChannels);
        m_app.start(QStringLiteral(VELNORA_BINARY), {});
        QVERIFY(m_app.waitForStarted(10000));
        QVERIFY(waitUntil(startedUp, 30000));
        QVERIFY(waitUntil(trayIconDocked, 20000));
        QVERIFY(!panelShown());
    }

    void stopApp()
    {
        if (m_app.state() == QProcess::NotRunning)
            return;
        m_app.terminate();
        if (!m_app.waitForFinished(10000))
            m_app.kill();
        m_app.waitForFinished(5000);
        // The tray host forgets the icon once its window is gone.
        waitUntil([] { return !trayIconDocked(); }, 10000);
    }

    QProcess m_app;
};

QTEST_GUILESS_MAIN(TestShellProcess)
#include "tst_shellprocess.moc"
