#include "appcastfixture.h"
#include "fakehttpserver.h"
#include "updatechecker.h"
#include "updatercontroller.h"
#include "userdefaults.h"

#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>

class TestUpdaterController : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void theFeedIsASettingAndWithoutOneThereAreNoChecks_data()
    {
        QTest::addColumn<bool>("set");
        QTest::newRow("missing") << false;
        QTest::newRow("empty") << true;
    }
    void theFeedIsASettingAndWithoutOneThereAreNoChecks()
    {
        QFETCH(bool, set);
        QTemporaryDir dir;
        UserDefaults defaults(dir.filePath(QStringLiteral("Velnora.conf")));
        if (set)
            defaults.setString(UpdaterController::feedURLKey, QString());
        UpdaterController controller(defaults, QStringLiteral("0.1.0"));
        QCOMPARE(controller.feedURLString(), QString());
        QVERIFY(!controller.canCheckForUpdates());
        QVERIFY(!controller.standardController()->canCheckForUpdates());
    }

    void itChecksByItselfOnceStartedAndMirrorsWhetherACheckMayStart()
    {
        QTemporaryDir dir;
        UserDefaults defaults(dir.filePath(QStringLiteral("Velnora.conf")));
        FakeHttpServer feed;
        feed.enqueue(FakeResponse::reply(200, appcastListing({QStringLiteral("0.2.0")}), "application/xml"));
        defaults.setString(UpdaterController::feedURLKey, feed.url(QStringLiteral("/api/appcast.xml")).toString());
        UpdaterController controller(defaults, QStringLiteral("0.1.0"));
        // Making it sends nothing; the first check follows on the event loop.
        QVERIFY(feed.requests().isEmpty());
        QVERIFY(controller.canCheckForUpdates());
        QSignalSpy mirrored(&controller, &UpdaterController::canCheckForUpdatesChanged);
        QTRY_VERIFY(controller.standardController()->showsNotice());
        QCOMPARE(feed.requests().size(), 1);
        QCOMPARE(mirrored.size(), 2);  // false while it checked, then true again
        QVERIFY(controller.canCheckForUpdates());
    }
};

QTEST_GUILESS_MAIN(TestUpdaterController)
#include "tst_updatercontroller.moc"
