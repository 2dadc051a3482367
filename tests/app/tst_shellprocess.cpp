#include "desktopprobe.h"

#include <QDir>
#include <QImage>
#include <QProcess>
#include <QRect>
#include <QSettings>
#include <QTest>

#include <optional>

namespace {

using namespace DesktopProbe;

// Light strokes (text, an icon) within `area` of the screen.
bool showsStrokes(const QRect &area)
{
    const QString shot = QDir::temp().filePath(QStringLiteral("velnora-shell-screen.png"));
    if (QProcess::execute(QStringLiteral("import"), {QStringLiteral("-window"), QStringLiteral("root"), shot}) != 0)
        return false;
    const QImage image = QImage(shot).copy(area);
    int lit = 0;
    for (int y = 0; y < image.height(); ++y) {
        for (int x = 0; x < image.width(); ++x)
            lit += image.pixelColor(x, y).lightness() > 100 ? 1 : 0;
    }
    return lit >= 20;
}

}  // namespace

// The real program on a private desktop with openbox, trayer and a session bus.
class TestShellProcess : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void initTestCase()
    {
        // A user who has been through the onboarding; no outside host is ever asked for prices or
        // model lists.
        QVERIFY(writeReturningUserSettings());
        startApp();
    }

    void cleanupTestCase()
    {
        stopApp();
    }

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
                if (QProcess::execute(QStringLiteral("import"),
                                      {QStringLiteral("-window"), QStringLiteral("root"), shot}))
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
        QCOMPARE(m_app.process().state(), QProcess::Running);
    }

    // The window manager closes the active window on Alt+F4: the panel hides, and one press of
    // the hot key brings it back.
    void closingThroughTheWindowManagerHidesThePanel()
    {
        QVERIFY(xdotool({QStringLiteral("key"), QStringLiteral("ctrl+shift+space")}));
        QVERIFY(waitUntil([] { return panelShown(); }, 10000));
        QVERIFY(waitUntil(
            [] {
                return run(QStringLiteral("xdotool"),
                           {QStringLiteral("getactivewindow"), QStringLiteral("getwindowname")})
                           .trimmed()
                    == QStringLiteral("Velnora");
            },
            10000));
        QVERIFY(xdotool({QStringLiteral("key"), QStringLiteral("alt+F4")}));
        QVERIFY(waitUntil([] { return !panelShown(); }, 10000));
        QCOMPARE(m_app.process().state(), QProcess::Running);

        QVERIFY(xdotool({QStringLiteral("key"), QStringLiteral("ctrl+shift+space")}));
        QVERIFY(waitUntil([] { return panelShown(); }, 10000));
        QVERIFY(xdotool({QStringLiteral("key"), QStringLiteral("ctrl+shift+space")}));
        QVERIFY(waitUntil([] { return !panelShown(); }, 10000));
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

        // "Chat", at the top of the settings' sidebar, goes back the same way.
        QVERIFY(chooseFromTrayMenu({QStringLiteral("Down"), QStringLiteral("Down"), QStringLiteral("Return")}));
        QVERIFY(waitUntil([&rect] { return panelShown(&rect) && rect.size() == QSize(760, 560); }, 10000));
        // Clicked once it is drawn: the light strokes of its label on the dark sidebar.
        const QRect label(rect.x() + 16, rect.y() + 16, 50, 18);
        QVERIFY(waitUntil([&label] { return showsStrokes(label); }, 10000));
        QVERIFY(xdotool({QStringLiteral("mousemove"), QString::number(rect.x() + 30), QString::number(rect.y() + 25),
                         QStringLiteral("click"), QStringLiteral("1")}));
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
        QVERIFY(xdotool(
            {QStringLiteral("mousemove"), QString::number(frame.right() - 1), QString::number(frame.bottom() - 1)}));
        QTest::qWait(300);
        QVERIFY(xdotool({QStringLiteral("mousedown"), QStringLiteral("1")}));
        QTest::qWait(300);
        QVERIFY(xdotool(
            {QStringLiteral("mousemove_relative"), QStringLiteral("--"), QStringLiteral("50"), QStringLiteral("60")}));
        QTest::qWait(200);
        QVERIFY(xdotool(
            {QStringLiteral("mousemove_relative"), QStringLiteral("--"), QStringLiteral("10"), QStringLiteral("20")}));
        QTest::qWait(200);
        QVERIFY(xdotool({QStringLiteral("mouseup"), QStringLiteral("1")}));
        const QSize resized = frame.size() + QSize(60, 80);
        QVERIFY(waitUntil([&] { return panelShown(&frame) && frame.size() == resized; }, 10000));
        QVERIFY(waitUntil(
            [&] {
                QSettings stored(settingsFile(), QSettings::IniFormat);
                return stored.value(QStringLiteral("Velnora.panelWidth")).toInt() == resized.width()
                    && stored.value(QStringLiteral("Velnora.panelHeight")).toInt() == resized.height();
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
        QVERIFY(m_app.process().waitForFinished(10000));
        QCOMPARE(m_app.process().exitStatus(), QProcess::NormalExit);
        QCOMPARE(m_app.process().exitCode(), 0);
    }

private:
    void startApp()
    {
        QVERIFY(m_app.start());
        QVERIFY(!panelShown());
    }

    void stopApp()
    {
        m_app.stop();
    }

    AppProcess m_app;
};

QTEST_GUILESS_MAIN(TestShellProcess)
#include "tst_shellprocess.moc"
