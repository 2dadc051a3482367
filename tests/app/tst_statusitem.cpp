#include "statusitem.h"

#include <QAction>
#include <QApplication>
#include <QDir>
#include <QImage>
#include <QMenu>
#include <QPixmap>
#include <QPointer>
#include <QProcess>
#include <QScreen>
#include <QSignalSpy>
#include <QSystemTrayIcon>
#include <QTest>

namespace {
// Docked: trayer has taken the icon's window in and placed it in its panel (an undocked one sits at 0,0).
bool docked(const StatusItem &item)
{
    const QRect geometry = item.trayIcon()->geometry();
    return geometry.isValid() && geometry.topLeft() != QPoint(0, 0);
}

QStringList entries(const QMenu *menu)
{
    QStringList texts;
    for (const QAction *action : menu->actions()) {
        if (action->isSeparator())
            texts << QStringLiteral("---");
        else
            texts << action->text() + QLatin1Char('|') + action->shortcut().toString(QKeySequence::NativeText);
    }
    return texts;
}
}  // namespace

// The status item with trayer as the tray host.
class TestStatusItem : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void docksInTheTray()
    {
        StatusItem item;
        QVERIFY(item.isTrayAvailable());
        item.show();
        QTRY_VERIFY_WITH_TIMEOUT(docked(item), 10000);

        // The initial "V", drawn: some pixels are opaque, the corners are not.
        const QImage icon = item.trayIcon()->icon().pixmap(QSize(18, 18)).toImage();
        QCOMPARE(icon.size(), QSize(18, 18));
        int opaque = 0;
        for (int y = 0; y < icon.height(); ++y)
            for (int x = 0; x < icon.width(); ++x)
                opaque += icon.pixelColor(x, y).alpha() > 128;
        QVERIFY2(opaque > 10, qPrintable(QString::number(opaque)));
        QCOMPARE(icon.pixelColor(0, 0).alpha(), 0);
    }

    void theMenuIsBuiltAfreshEachTime()
    {
        StatusItem item;
        item.show();
        const QStringList expected{QStringLiteral("Open Velnora|"), QStringLiteral("Settings…|Ctrl+,"),
                                   QStringLiteral("---"), QStringLiteral("Quit Velnora|Ctrl+Q")};
        QList<QPointer<QAction>> previous;
        for (int opening = 0; opening < 2; ++opening) {
            item.menu()->popup(QPoint(200, 200));
            QTRY_VERIFY_WITH_TIMEOUT(item.menu()->isVisible(), 5000);
            QCOMPARE(entries(item.menu()), expected);
            for (const QPointer<QAction> &old : std::as_const(previous))
                QVERIFY(old.isNull());
            previous.clear();
            for (QAction *action : item.menu()->actions())
                previous << action;
            item.menu()->close();
            QTRY_VERIFY_WITH_TIMEOUT(!item.menu()->isVisible(), 5000);
        }
    }

    void itemsAskForTheirActions()
    {
        StatusItem item;
        QSignalSpy open(&item, &StatusItem::openRequested);
        QSignalSpy settings(&item, &StatusItem::settingsRequested);
        QSignalSpy quit(&item, &StatusItem::quitRequested);
        item.rebuildMenu();
        const QList<QAction *> actions = item.menu()->actions();
        actions.at(0)->trigger();
        actions.at(1)->trigger();
        actions.at(3)->trigger();
        QCOMPARE(open.count(), 1);
        QCOMPARE(settings.count(), 1);
        QCOMPARE(quit.count(), 1);
    }

    void aClickOnTheIconOpensTheMenu()
    {
        StatusItem item;
        item.show();
        QTRY_VERIFY_WITH_TIMEOUT(docked(item), 10000);
        QTest::qWait(200);
        const QPoint centre = item.trayIcon()->geometry().center();
        QProcess::execute(QStringLiteral("xdotool"),
                          {QStringLiteral("mousemove"), QString::number(centre.x()), QString::number(centre.y()),
                           QStringLiteral("click"), QStringLiteral("1")});
        QTRY_VERIFY_WITH_TIMEOUT(item.menu()->isVisible(), 5000);
        QCOMPARE(item.menu()->actions().size(), 4);
        QTest::qWait(200);
        QDir().mkpath(QStringLiteral(VELNORA_SHOT_DIR));
        QProcess::execute(
            QStringLiteral("import"),
            {QStringLiteral("-window"), QStringLiteral("root"), QStringLiteral(VELNORA_SHOT_DIR "/tray-menu.png")});
        item.menu()->close();
    }
};

QTEST_MAIN(TestStatusItem)
#include "tst_statusitem.moc"
