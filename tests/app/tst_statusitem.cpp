#include "statusitem.h"

#include <QAction>
#include <QApplication>
#include <QDir>
#include <QImage>
#include <QMenu>
#include <QPainter>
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
        // For a person to look at: the icon on the tray host, and enlarged on a light and a dark tray.
        QDir().mkpath(QStringLiteral(VELNORA_SHOT_DIR));
        QTest::qWait(300);
        const QRect tray = item.trayIcon()->geometry().adjusted(-40, -4, 40, 4);
        QProcess::execute(
            QStringLiteral("import"),
            {QStringLiteral("-window"), QStringLiteral("root"), QStringLiteral("-crop"),
             QStringLiteral("%1x%2+%3+%4").arg(tray.width()).arg(tray.height()).arg(tray.x()).arg(tray.y()),
             QStringLiteral(VELNORA_SHOT_DIR "/tray-icon.png")});
        QImage samples(2 * 96, 96, QImage::Format_RGB32);
        samples.fill(Qt::white);
        QPainter painter(&samples);
        painter.fillRect(96, 0, 96, 96, Qt::black);
        for (const int x : {0, 96})
            painter.drawPixmap(x + 8, 8, item.trayIcon()->icon().pixmap(QSize(80, 80)));
        painter.end();
        samples.save(QStringLiteral(VELNORA_SHOT_DIR "/tray-icon-light-dark.png"));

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

    // Trays are light or dark and say not which: the letter stands out of either.
    void theLetterReadsOnLightAndDarkTrays_data()
    {
        QTest::addColumn<QColor>("tray");
        QTest::newRow("white") << QColor(Qt::white);
        QTest::newRow("light grey") << QColor(0xd6, 0xd6, 0xd6);
        QTest::newRow("mid grey") << QColor(0x80, 0x80, 0x80);
        QTest::newRow("dark blue") << QColor(0x1e, 0x2a, 0x3c);
        QTest::newRow("black") << QColor(Qt::black);
    }

    void theLetterReadsOnLightAndDarkTrays()
    {
        QFETCH(QColor, tray);
        StatusItem item;
        for (const int size : {16, 22, 32}) {
            QImage shown(size, size, QImage::Format_RGB32);
            shown.fill(tray);
            QPainter painter(&shown);
            painter.drawPixmap(0, 0, item.trayIcon()->icon().pixmap(QSize(size, size)));
            painter.end();
            int contrasting = 0;
            for (int y = 0; y < size; ++y)
                for (int x = 0; x < size; ++x)
                    contrasting += std::abs(shown.pixelColor(x, y).lightness() - tray.lightness()) > 100;
            // A good part of the letter's area, not a few stray pixels.
            QVERIFY2(contrasting > size * size / 12,
                     qPrintable(QStringLiteral("%1 px at %2").arg(contrasting).arg(size)));
        }
    }

    void theMenuIsBuiltAfreshEachTime()
    {
        StatusItem item;
        item.show();
        const QStringList expected{QStringLiteral("Open Velnora|"), QStringLiteral("Settings…|Ctrl+,"),
                                   QStringLiteral("---"), QStringLiteral("Quit Velnora|")};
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
