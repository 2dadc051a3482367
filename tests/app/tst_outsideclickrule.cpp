/*
 * Checks OutsideClickRule::isOutside over a table of pointer positions and window lists; it works
 * on plain rectangles, so no display is needed.
 */
#include "outsideclickrule.h"

#include <QTest>

using AppWindow = OutsideClickRule::AppWindow;

class TestOutsideClickRule : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void isOutside_data()
    {
        QTest::addColumn<QPoint>("pointer");
        QTest::addColumn<QList<AppWindow>>("windows");
        QTest::addColumn<bool>("outside");
        const AppWindow panel{QRect(670, 324, 580, 520), false};
        const AppWindow trayIcon{QRect(1897, 1057, 22, 22), false};
        const AppWindow fileDialog{QRect(100, 100, 600, 400), true};
        QTest::newRow("elsewhere") << QPoint(10, 10) << QList<AppWindow>{panel, trayIcon} << true;
        QTest::newRow("in the panel") << QPoint(700, 400) << QList<AppWindow>{panel} << false;
        QTest::newRow("on our tray icon") << QPoint(1900, 1060) << QList<AppWindow>{panel, trayIcon} << false;
        // The panel starts at x 670 and is 580 wide, so its last column is 1249 and 1250 is the
        // first one past it.
        QTest::newRow("just past the right edge") << QPoint(1250, 400) << QList<AppWindow>{panel} << true;
        // (10, 10) lies in neither rectangle; the true flag on the dialog alone turns the answer
        // to false.
        QTest::newRow("file dialog open") << QPoint(10, 10) << QList<AppWindow>{panel, fileDialog} << false;
    }
    void isOutside()
    {
        QFETCH(QPoint, pointer);
        QFETCH(QList<AppWindow>, windows);
        QFETCH(bool, outside);
        QCOMPARE(OutsideClickRule::isOutside(pointer, windows), outside);
    }
};

QTEST_GUILESS_MAIN(TestOutsideClickRule)
#include "tst_outsideclickrule.moc"
