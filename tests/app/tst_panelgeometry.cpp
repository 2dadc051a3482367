/*
 * Checks the arithmetic that places and sizes the panel, and the rules for when a chat size counts
 * as the user's own. The table-driven tests feed plain rectangles to the static functions, so
 * expected values can be worked out by hand. The stateful tests build a PanelGeometry over a
 * settings store and call it in the order a session would: switch screen, begin a resize, note
 * sizes, end it. Stored width and height are the state that outlives one PanelGeometry, so each
 * test starts from an emptied settings file.
 */
#include "panelgeometry.h"
#include "userdefaults.h"

#include <QStandardPaths>
#include <QTest>

#include <memory>

// Test columns and QFETCH pass their values through Qt's meta-type system, so the optional
// rectangle is declared to it.
Q_DECLARE_METATYPE(std::optional<QRect>)

namespace {
// QRect::right() and bottom() give the last pixel inside, 1919 and 1079 here, so the expected
// values below are reckoned with x + width and y + height.
const QRect screen1080(0, 0, 1920, 1080);
}

class TestPanelGeometry : public QObject {
    Q_OBJECT
private Q_SLOTS:
    // Qt Test calls this before each test function and again before each data row, so rows cannot
    // see one another's keys.
    void init()
    {
        // The file goes before the store opens on the same path; otherwise sizes from the previous
        // row would be read as the user's.
        QFile::remove(path());
        m_settings = std::make_unique<UserDefaults>(path());
    }
    void cleanup()
    {
        m_settings.reset();
    }

    void positioned_data()
    {
        QTest::addColumn<QSize>("size");
        QTest::addColumn<QRect>("available");
        QTest::addColumn<QRect>("expected");
        // Across, (1920 - 580) / 2 = 670. Down, the top edge sits at 30 % of the full height, 0.3
        // * 1080 = 324, not of the space left over.
        QTest::newRow("first chat: centred, 30 % down") << QSize(580, 520) << screen1080 << QRect(670, 324, 580, 520);
        QTest::newRow("work area below a top bar")
            << QSize(580, 520) << QRect(0, 32, 1920, 1048) << QRect(670, 32 + 314, 580, 520);
        QTest::newRow("second screen") << QSize(760, 560) << QRect(1920, 0, 1280, 800) << QRect(2180, 240, 760, 560);
        // 30 % down would be 240, and 240 + 700 passes 800, so the top becomes 800 - 700 = 100.
        QTest::newRow("bottom would leave the screen: moved up")
            << QSize(580, 700) << QRect(0, 0, 1280, 800) << QRect(350, 100, 580, 700);
        // Moving up alone would give 800 - 900 = -100; the top limit is applied last and yields 0.
        QTest::newRow("taller than the screen: top edge at the top")
            << QSize(580, 900) << QRect(0, 0, 1280, 800) << QRect(350, 0, 580, 900);
    }
    void positioned()
    {
        QFETCH(QSize, size);
        QFETCH(QRect, available);
        QFETCH(QRect, expected);
        QCOMPARE(PanelGeometry::positioned(size, available), expected);
    }

    void resized_data()
    {
        QTest::addColumn<QRect>("frame");
        QTest::addColumn<QSize>("size");
        QTest::addColumn<std::optional<QRect>>("available");
        QTest::addColumn<QRect>("expected");
        // The centre is 670 + 290 = 960, so the new left edge is 960 - 380 = 580.
        QTest::newRow("keeps top edge and centre")
            << QRect(670, 324, 580, 520) << QSize(760, 560) << std::optional(screen1080) << QRect(580, 324, 760, 560);
        // The centre 1790 would put the left edge at 1410 and the right at 2170; the limit is 1920
        // - 760 = 1160.
        QTest::newRow("pushed back from the right edge")
            << QRect(1500, 100, 580, 520) << QSize(760, 560) << std::optional(screen1080) << QRect(1160, 100, 760, 560);
        QTest::newRow("pushed up from the bottom")
            << QRect(670, 800, 580, 200) << QSize(580, 520) << std::optional(screen1080) << QRect(670, 560, 580, 520);
        // The two axes settle the conflict differently: the left edge ends at 1920 - 2000 = -80,
        // while the top stays at 0 instead of 1080 - 1200 = -120.
        QTest::newRow("larger than the screen: right and top limits win")
            << QRect(0, 0, 580, 520) << QSize(2000, 1200) << std::optional(screen1080) << QRect(-80, 0, 2000, 1200);
        QTest::newRow("no screen: unclamped")
            << QRect(0, 0, 580, 200) << QSize(580, 520) << std::optional<QRect>() << QRect(0, 0, 580, 520);
    }
    void resized()
    {
        QFETCH(QRect, frame);
        QFETCH(QSize, size);
        QFETCH(std::optional<QRect>, available);
        QFETCH(QRect, expected);
        QCOMPARE(PanelGeometry::resized(frame, size, available), expected);
    }

    void storedChatSize_data()
    {
        QTest::addColumn<QVariant>("width");
        QTest::addColumn<QVariant>("height");
        QTest::addColumn<QSize>("expected");
        QTest::addColumn<bool>("userHasResized");
        QTest::newRow("nothing stored: 580 and the desired height")
            << QVariant() << QVariant() << QSize(580, 520) << false;
        // Only a stored height marks the chat as resized by the user; a width by itself leaves the
        // flag false.
        QTest::newRow("width alone keeps heights automatic") << QVariant(700) << QVariant() << QSize(700, 520) << false;
        QTest::newRow("height alone: width 580, automatic heights off")
            << QVariant() << QVariant(400) << QSize(580, 400) << true;
        QTest::newRow("both, as text from a new process")
            << QVariant(QStringLiteral("812")) << QVariant(QStringLiteral("333.4")) << QSize(812, 333) << true;
        QTest::newRow("not numbers read as absent")
            << QVariant(QStringLiteral("wide")) << QVariant(QStringLiteral("tall")) << QSize(580, 520) << false;
        QTest::newRow("below the minimum") << QVariant(100) << QVariant(50) << QSize(560, 160) << true;
    }
    void storedChatSize()
    {
        QFETCH(QVariant, width);
        QFETCH(QVariant, height);
        QFETCH(QSize, expected);
        QFETCH(bool, userHasResized);
        put(PanelGeometry::widthKey, width);
        put(PanelGeometry::heightKey, height);
        PanelGeometry geometry(*m_settings);
        QCOMPARE(geometry.storedChatSize(520), expected);
        QCOMPARE(geometry.userHasResized(), userHasResized);
    }

    void screensTakeFixedSizesAndTheChatFrameComesBack()
    {
        PanelGeometry geometry(*m_settings);
        const QRect chat = geometry.switchScreen(PanelScreen::Chat, QRect(0, 0, 580, 200), screen1080, 520);
        QCOMPARE(chat.size(), QSize(580, 520));

        // Its bottom is 500 + 610 = 1110, below the screen's 1080, which shows later whether the
        // frame is restored without clamping.
        const QRect moved(1200, 500, 640, 610);  // the user moved and resized it, partly off screen
        const QRect settings = geometry.switchScreen(PanelScreen::Settings, moved, screen1080, 520);
        // The centre 1200 + 320 = 1520 is kept, so x is 1520 - 380 = 1140; the bottom at 1060
        // fits, so y stays 500.
        QCOMPARE(settings, QRect(1140, 500, 760, 560));
        QCOMPARE(geometry.chatFrame(), std::optional(moved));
        QCOMPARE(geometry.switchScreen(PanelScreen::Onboarding, settings, screen1080, 520).size(), QSize(520, 560));
        // The chat frame saved on leaving Chat survives the move from Settings to Onboarding, and
        // neither the frame passed in nor the desired height of 300 replaces it.
        QCOMPARE(geometry.switchScreen(PanelScreen::Chat, settings, screen1080, 300), moved);
        QCOMPARE(PanelGeometry::minimumSize(PanelScreen::Settings), QSize(760, 560));
        QCOMPARE(PanelGeometry::minimumSize(PanelScreen::Chat), QSize(560, 160));
    }

    void theChatFollowsTheDesiredHeightUntilTheUserResizes()
    {
        PanelGeometry geometry(*m_settings);
        const QRect frame(670, 324, 580, 520);
        QCOMPARE(geometry.followDesiredHeight(300, frame, true), std::optional(QRect(670, 324, 580, 300)));
        QCOMPARE(geometry.followDesiredHeight(300, frame, false), std::optional<QRect>());

        // The application's own size changes are never the user's.
        QVERIFY(!geometry.noteResize(QSize(580, 300), true));
        QVERIFY(!m_settings->contains(PanelGeometry::heightKey));
        QVERIFY(!geometry.userHasResized());

        geometry.beginUserResize();
        // An open gesture suspends automatic heights even though no height has been stored yet.
        QCOMPARE(geometry.followDesiredHeight(200, frame, true), std::optional<QRect>());
        QVERIFY(!geometry.noteResize(QSize(640, 480), false));  // hidden: not stored
        QVERIFY(geometry.noteResize(QSize(640, 480), true));
        QVERIFY(geometry.noteResize(QSize(650, 490), true));
        QCOMPARE(m_settings->number(PanelGeometry::widthKey), std::optional<double>(650));
        QCOMPARE(m_settings->number(PanelGeometry::heightKey), std::optional<double>(490));
        QVERIFY(geometry.userHasResized());

        geometry.endUserResize();
        // With the gesture closed, a size change is the application's again and leaves 650 x 490
        // stored.
        QVERIFY(!geometry.noteResize(QSize(700, 700), true));
        QCOMPARE(geometry.followDesiredHeight(300, frame, true), std::optional<QRect>());

        // A new process reads the user's size and keeps heights fixed.
        PanelGeometry restarted(*m_settings);
        // The second object shares only the settings store with the first, so the size and the
        // fixed height must come from the stored keys.
        QCOMPARE(restarted.storedChatSize(520), QSize(650, 490));
        QCOMPARE(restarted.followDesiredHeight(300, frame, true), std::optional<QRect>());
    }

    void resizesOnOtherScreensAreNotStored()
    {
        PanelGeometry geometry(*m_settings);
        geometry.switchScreen(PanelScreen::Settings, QRect(0, 0, 580, 520), screen1080, 520);
        geometry.beginUserResize();
        // A gesture on a visible panel is not enough: the current screen must be Chat, or a
        // Settings size would become the chat's.
        QVERIFY(!geometry.noteResize(QSize(900, 700), true));
        QVERIFY(!m_settings->contains(PanelGeometry::widthKey));
        // Switching screens is the application's resize, which ends the user's gesture.
        geometry.switchScreen(PanelScreen::Chat, QRect(0, 0, 760, 560), screen1080, 520);
        QVERIFY(!geometry.isUserResizing());
    }

private:
    static QString path()
    {
        return QStandardPaths::writableLocation(QStandardPaths::GenericConfigLocation)
            + QStringLiteral("/Velnora/Velnora.conf");
    }
    // Numbers as numbers, texts as texts, as they reach the file.
    void put(const QString &key, const QVariant &value)
    {
        // An invalid QVariant matches neither branch and leaves the key absent, which the "nothing
        // stored" rows rely on. Text is kept as text, so "333.4" exercises the parsing that a
        // number would bypass.
        if (value.typeId() == QMetaType::QString)
            m_settings->setString(key, value.toString());
        else if (value.isValid())
            m_settings->setNumber(key, value.toDouble());
    }

    // PanelGeometry is handed a reference to this store; the geometries are locals of the tests,
    // so they are gone before cleanup() resets it.
    std::unique_ptr<UserDefaults> m_settings;
};

// Rectangles and settings need no window system, so the test runs on a core application without a
// display.
QTEST_GUILESS_MAIN(TestPanelGeometry)
#include "tst_panelgeometry.moc"
