#include "bundledfont.h"
#include "floatingpanel.h"
#include "panelgeometry.h"
#include "svgiconprovider.h"
#include "userdefaults.h"

#include <QApplication>
#include <QDir>
#include <QImage>
#include <QProcess>
#include <QQmlEngine>
#include <QScreen>
#include <QSignalSpy>
#include <QStandardPaths>
#include <QTest>
#include <QtQml/qqmlextensionplugin.h>

#include <memory>

Q_IMPORT_QML_PLUGIN(Velnora_ShellPlugin)

namespace {
QString run(const QString &program, const QStringList &arguments)
{
    QProcess process;
    process.start(program, arguments);
    if (!process.waitForFinished(15000) || process.exitCode() != 0)
        return QStringLiteral("<%1 failed: %2>").arg(program, QString::fromLocal8Bit(process.readAllStandardError()));
    return QString::fromLocal8Bit(process.readAllStandardOutput());
}

bool xdotool(const QStringList &arguments)
{
    return !run(QStringLiteral("xdotool"), arguments).startsWith(QLatin1Char('<'));
}

// The left button held on the panel's bottom-right corner, with the pauses of a hand.
bool pressBottomRightCorner(const QRect &frame)
{
    if (!xdotool(
            {QStringLiteral("mousemove"), QString::number(frame.right() - 1), QString::number(frame.bottom() - 1)}))
        return false;
    QTest::qWait(200);
    if (!xdotool({QStringLiteral("mousedown"), QStringLiteral("1")}))
        return false;
    QTest::qWait(300);
    return true;
}

QString configPath()
{
    return QStandardPaths::writableLocation(QStandardPaths::GenericConfigLocation)
        + QStringLiteral("/Velnora/Velnora.conf");
}
}  // namespace

// The panel window on a private desktop with openbox and a compositor.
class TestFloatingPanel : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void initTestCase()
    {
        QCOMPARE(QGuiApplication::platformName(), QStringLiteral("xcb"));
        registerBundledFont();
        m_engine.addImportPath(QStringLiteral("qrc:/qt/qml"));
        m_engine.addImageProvider(QStringLiteral("icon"), new SvgIconProvider);
        QDir().mkpath(QStringLiteral(VELNORA_SHOT_DIR));
    }

    void init()
    {
        QFile::remove(configPath());
        m_settings = std::make_unique<UserDefaults>(configPath());
        m_panel = makePanel(*m_settings);
    }

    void cleanup()
    {
        m_panel.reset();
        m_settings.reset();
        QVERIFY(xdotool({QStringLiteral("mousemove"), QStringLiteral("5"), QStringLiteral("5")}));
    }

    void showsAtItsSizeAndPlace()
    {
        QVERIFY(!m_panel->isVisible());
        m_panel->present();
        QVERIFY(QTest::qWaitForWindowExposed(m_panel.get()));
        const QRect available = m_panel->screen()->availableGeometry();
        QTRY_COMPARE_WITH_TIMEOUT(m_panel->geometry(), PanelGeometry::positioned(QSize(580, 520), available), 5000);
        QCOMPARE(m_panel->geometry().size(), QSize(580, 520));
        QTRY_VERIFY_WITH_TIMEOUT(m_panel->isActive(), 5000);

        const QString id = QString::number(m_panel->winId());
        const QString state
            = run(QStringLiteral("xprop"), {QStringLiteral("-id"), id, QStringLiteral("_NET_WM_STATE")});
        QVERIFY2(state.contains(QStringLiteral("_NET_WM_STATE_SKIP_TASKBAR")), qPrintable(state));
        QVERIFY2(state.contains(QStringLiteral("_NET_WM_STATE_ABOVE")), qPrintable(state));
        const QString desktop
            = run(QStringLiteral("xprop"), {QStringLiteral("-id"), id, QStringLiteral("_NET_WM_DESKTOP")});
        QVERIFY2(desktop.contains(QStringLiteral("4294967295")), qPrintable(desktop));
        QVERIFY(m_panel->isCompositing());

        // For a person to look at: the window's own frame, and the desktop as the compositor shows it.
        QTest::qWait(300);
        const QImage frame = m_panel->grabWindow();
        QVERIFY(!frame.isNull());
        QVERIFY(frame.save(QStringLiteral(VELNORA_SHOT_DIR "/panel.png")));
        QCOMPARE(run(QStringLiteral("import"),
                     {QStringLiteral("-window"), QStringLiteral("root"),
                      QStringLiteral(VELNORA_SHOT_DIR "/panel-desktop.png")}),
                 QString());
        // The dark backdrop fills the panel.
        const QColor middle = frame.pixelColor(frame.width() / 2, frame.height() - 40);
        QVERIFY2(middle.lightness() < 60 && middle.alpha() > 200, qPrintable(middle.name(QColor::HexArgb)));

        // A panel that is already shown keeps its place.
        m_panel->setPosition(100, 80);
        QTRY_COMPARE_WITH_TIMEOUT(m_panel->position(), QPoint(100, 80), 5000);
        m_panel->present();
        QCOMPARE(m_panel->position(), QPoint(100, 80));
        m_panel->dismiss();
        QTRY_VERIFY_WITH_TIMEOUT(!m_panel->isExposed(), 5000);
    }

    void aClickOutsideHidesTheUnpinnedPanel()
    {
        QSignalSpy outside(m_panel.get(), &FloatingPanel::outsideClicked);
        connect(m_panel.get(), &FloatingPanel::outsideClicked, m_panel.get(), &FloatingPanel::dismiss);
        presentPlaced();
        const QRect frame = m_panel->geometry();

        // A click inside, then one outside while pinned: neither hides it.
        QVERIFY(xdotool({QStringLiteral("mousemove"), QString::number(frame.center().x()),
                         QString::number(frame.bottom() - 20), QStringLiteral("click"), QStringLiteral("1")}));
        m_panel->setPinned(true);
        QVERIFY(xdotool({QStringLiteral("mousemove"), QStringLiteral("40"), QStringLiteral("40"),
                         QStringLiteral("click"), QStringLiteral("1")}));
        QTest::qWait(200);
        QVERIFY(m_panel->isVisible());

        m_panel->setPinned(false);
        QVERIFY(xdotool({QStringLiteral("click"), QStringLiteral("1")}));
        QTRY_VERIFY_WITH_TIMEOUT(!m_panel->isVisible(), 5000);
        QCOMPARE(outside.count(), 1);

        // Hidden, nothing more happens; and screens that do not hide on outside clicks stay.
        QVERIFY(xdotool({QStringLiteral("click"), QStringLiteral("1")}));
        m_panel->applyScreen(PanelScreen::Settings);
        m_panel->present();
        QVERIFY(QTest::qWaitForWindowExposed(m_panel.get()));
        QVERIFY(xdotool({QStringLiteral("click"), QStringLiteral("1")}));
        m_panel->applyScreen(PanelScreen::Chat);
        QVERIFY(xdotool({QStringLiteral("click"), QStringLiteral("1")}));
        QTRY_VERIFY_WITH_TIMEOUT(!m_panel->isVisible(), 5000);
        QCOMPARE(outside.count(), 2);
    }

    void theUsersSizeIsStoredAndAutomaticHeightsAreNot()
    {
        presentPlaced();
        const QRect start = m_panel->geometry();

        // The conversation asks for a lower panel: it follows, keeping its top edge; nothing is stored.
        m_panel->setDesiredHeight(300);
        QTRY_COMPARE_WITH_TIMEOUT(m_panel->geometry(), QRect(start.topLeft(), QSize(580, 300)), 5000);
        QTest::qWait(200);
        QVERIFY(!m_settings->contains(PanelGeometry::heightKey));
        QVERIFY(!m_panel->layout().userHasResized());

        // The user drags the bottom-right corner; the window manager resizes. A person's hand is
        // slower than xdotool: the pauses let the window manager take over the pointer first.
        const QRect frame = m_panel->geometry();
        QVERIFY(pressBottomRightCorner(frame));
        QVERIFY(xdotool(
            {QStringLiteral("mousemove_relative"), QStringLiteral("--"), QStringLiteral("60"), QStringLiteral("80")}));
        QTest::qWait(200);
        QVERIFY(xdotool(
            {QStringLiteral("mousemove_relative"), QStringLiteral("--"), QStringLiteral("20"), QStringLiteral("20")}));
        QTest::qWait(200);
        QVERIFY(xdotool({QStringLiteral("mouseup"), QStringLiteral("1")}));
        QTRY_COMPARE_WITH_TIMEOUT(m_panel->geometry().size(), QSize(660, 400), 5000);
        QTRY_COMPARE_WITH_TIMEOUT(m_settings->number(PanelGeometry::widthKey), std::optional<double>(660), 5000);
        QCOMPARE(m_settings->number(PanelGeometry::heightKey), std::optional<double>(400));
        QVERIFY(m_panel->layout().userHasResized());

        // From now on the height is the user's.
        m_panel->setDesiredHeight(520);
        QTest::qWait(200);
        QCOMPARE(m_panel->geometry().height(), 400);

        // A new start reads the stored size from the file.
        m_panel.reset();
        m_settings.reset();
        UserDefaults reread(configPath());
        auto restarted = makePanel(reread);
        restarted->present();
        QVERIFY(QTest::qWaitForWindowExposed(restarted.get()));
        QTRY_COMPARE_WITH_TIMEOUT(restarted->geometry().size(), QSize(660, 400), 5000);
        QVERIFY(restarted->layout().userHasResized());
    }

    // A press on an edge that never drags is no resize: automatic heights go on.
    void aPressOnAnEdgeWithoutADragKeepsAutomaticHeights()
    {
        presentPlaced();
        const QRect frame = m_panel->geometry();
        QVERIFY(pressBottomRightCorner(frame));
        QVERIFY(xdotool({QStringLiteral("mouseup"), QStringLiteral("1")}));
        QTest::qWait(300);
        QCOMPARE(m_panel->geometry(), frame);

        m_panel->setDesiredHeight(300);
        QTRY_COMPARE_WITH_TIMEOUT(m_panel->geometry(), QRect(frame.topLeft(), QSize(580, 300)), 5000);
        QVERIFY(!m_panel->layout().userHasResized());
        QVERIFY(!m_settings->contains(PanelGeometry::heightKey));
    }

    void draggingTheBackgroundMovesThePanel()
    {
        presentPlaced();
        const QRect start = m_panel->geometry();
        const QPoint grip(start.x() + 100, start.bottom() - 60);  // backdrop, away from text and edges

        // A click without movement leaves it where it is.
        QVERIFY(xdotool({QStringLiteral("mousemove"), QString::number(grip.x()), QString::number(grip.y()),
                         QStringLiteral("click"), QStringLiteral("1")}));
        QTest::qWait(300);
        QCOMPARE(m_panel->geometry(), start);

        QVERIFY(xdotool({QStringLiteral("mousedown"), QStringLiteral("1")}));
        QTest::qWait(300);
        QVERIFY(xdotool({QStringLiteral("mousemove_relative"), QStringLiteral("--"), QStringLiteral("-90"),
                         QStringLiteral("-50")}));
        QTest::qWait(200);
        QVERIFY(xdotool({QStringLiteral("mousemove_relative"), QStringLiteral("--"), QStringLiteral("-10"),
                         QStringLiteral("-10")}));
        QTest::qWait(200);
        QVERIFY(xdotool({QStringLiteral("mouseup"), QStringLiteral("1")}));
        QTRY_COMPARE_WITH_TIMEOUT(m_panel->geometry(), start.translated(-100, -60), 5000);
        // Moving is not resizing.
        QVERIFY(!m_settings->contains(PanelGeometry::widthKey));
    }

    void settingsScreenTakesItsSizeAndTheChatComesBack()
    {
        presentPlaced();
        const QRect chat = m_panel->geometry();
        m_panel->applyScreen(PanelScreen::Settings);
        QTRY_COMPARE_WITH_TIMEOUT(m_panel->geometry().size(), QSize(760, 560), 5000);
        QVERIFY(!(m_panel->flags() & Qt::WindowStaysOnTopHint));
        m_panel->applyScreen(PanelScreen::Chat);
        QTRY_COMPARE_WITH_TIMEOUT(m_panel->geometry(), chat, 5000);
        QVERIFY(m_panel->flags() & Qt::WindowStaysOnTopHint);
        QVERIFY(!m_settings->contains(PanelGeometry::widthKey));
    }

private:
    // Shows the panel and waits until it is where it opens, before anything moves it.
    void presentPlaced()
    {
        m_panel->present();
        QVERIFY(QTest::qWaitForWindowExposed(m_panel.get()));
        QTRY_COMPARE_WITH_TIMEOUT(m_panel->geometry(),
                                  PanelGeometry::positioned(QSize(580, 520), m_panel->screen()->availableGeometry()),
                                  5000);
    }

    // The panel with the surface the onboarding is drawn on: a dark backdrop that drags the panel.
    std::unique_ptr<FloatingPanel> makePanel(UserDefaults &settings)
    {
        auto panel = std::make_unique<FloatingPanel>(settings, &m_engine);
        panel->setSource(QUrl(QStringLiteral("qrc:/qt/qml/Velnora/Shell/PanelSurface.qml")));
        return panel;
    }

    QQmlEngine m_engine;
    std::unique_ptr<UserDefaults> m_settings;
    std::unique_ptr<FloatingPanel> m_panel;
};

QTEST_MAIN(TestFloatingPanel)
#include "tst_floatingpanel.moc"
