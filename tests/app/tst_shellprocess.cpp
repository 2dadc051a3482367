#include <QDir>
#include <QElapsedTimer>
#include <QImage>
#include <QProcess>
#include <QRect>
#include <QRegularExpression>
#include <QTest>

#include <functional>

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
bool trayIconDocked()
{
    const QList<XWindow> windows = windowTree();
    for (qsizetype i = 0; i < windows.size(); ++i) {
        if (windows[i].wmClass != QStringLiteral("\"panel\" \"trayer\""))
            continue;
        for (qsizetype j = i + 1; j < windows.size() && windows[j].depth > windows[i].depth; ++j) {
            if (windows[j].wmClass == QStringLiteral("\"velnora\" \"Velnora\""))
                return true;
        }
    }
    return false;
}
}  // namespace

// The real program on a private desktop with openbox, trayer and a session bus.
class TestShellProcess : public QObject
{
    Q_OBJECT
private slots:
    void initTestCase()
    {
        m_app.setProcessChannelMode(QProcess::ForwardedChannels);
        m_app.start(QStringLiteral(VELNORA_BINARY), {});
        QVERIFY(m_app.waitForStarted(10000));
        QVERIFY(waitUntil(trayIconDocked, 20000));
        QVERIFY(!panelShown());
    }

    void cleanupTestCase()
    {
        m_app.terminate();
        if (!m_app.waitForFinished(10000))
            m_app.kill();
        m_app.waitForFinished(5000);
    }

    void theHotKeyShowsAndHidesThePanel()
    {
        QVERIFY(xdotool({QStringLiteral("key"), QStringLiteral("ctrl+shift+space")}));
        QRect rect;
        QVERIFY(waitUntil([&rect] { return panelShown(&rect); }, 10000));
        // 580 wide, as high as a new conversation asks, centred 30 % down the 1920x1080 screen.
        QCOMPARE(rect, QRect(670, 324, 580, 520));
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

private:
    QProcess m_app;
};

QTEST_GUILESS_MAIN(TestShellProcess)
#include "tst_shellprocess.moc"
