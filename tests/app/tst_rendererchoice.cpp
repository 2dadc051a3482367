#include "rendererchoice.h"

#include <QTest>

Q_DECLARE_METATYPE(RendererChoice::Environment)

// Whether the display's OpenGL is asked about, by the environment the application starts in.
class TestRendererChoice : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void wantsProbe_data()
    {
        QTest::addColumn<RendererChoice::Environment>("environment");
        QTest::addColumn<bool>("asked");
        using E = RendererChoice::Environment;
        QTest::newRow("an X session") << E{":0", "", "x11", "", ""} << true;
        QTest::newRow("no session type said") << E{":0", "", "", "", ""} << true;
        QTest::newRow("xcb asked for") << E{":0", "xcb", "wayland", "", ""} << true;
        QTest::newRow("xcb among others") << E{":0", "xcb;wayland", "", "", ""} << true;
        QTest::newRow("no display") << E{"", "", "x11", "", ""} << false;
        QTest::newRow("a Wayland session") << E{":0", "", "wayland", "", ""} << false;
        QTest::newRow("Wayland asked for") << E{":0", "wayland", "x11", "", ""} << false;
        QTest::newRow("offscreen") << E{":0", "offscreen", "", "", ""} << false;
        QTest::newRow("the user chose the scene graph") << E{":0", "", "x11", "software", ""} << false;
        QTest::newRow("the user chose the graphics API") << E{":0", "", "x11", "", "opengl"} << false;
    }

    void wantsProbe()
    {
        QFETCH(RendererChoice::Environment, environment);
        QFETCH(bool, asked);
        QCOMPARE(RendererChoice::wantsProbe(environment), asked);
    }
};

QTEST_APPLESS_MAIN(TestRendererChoice)
#include "tst_rendererchoice.moc"
