/*
 * Tests the update check in three layers: version ordering, reading a feed, and the whole checker
 * against a local HTTP server. The first two pairs of slots call UpdateVersion and Appcast
 * directly with tables of input. The others build a Checker, queue the server's reply, and then
 * call checkAndWait, which starts a check and runs the event loop until it is over. The reply has
 * to be queued before the check that is to receive it, and results are read from the checker's
 * status, texts and notice afterwards.
 */
#include "appcast.h"
#include "appcastfixture.h"
#include "compressedreplies.h"
#include "fakehttpserver.h"
#include "peakmemory.h"
#include "updatechecker.h"
#include "updateversion.h"

#include <QSignalSpy>
#include <QTest>

using namespace std::chrono_literals;

namespace {

using Status = UpdateChecker::Status;

// A checker wired to its own server. The feed address reaches it through a callback that reads
// `feed` when called, so a test can replace the address after construction and the checker sees
// the new one.
struct Checker {
    // While `checker` is built, `feed` exists but is still empty; the body fills it in from the
    // server's address.
    explicit Checker(const QString &current = QStringLiteral("1.2.0")) : checker(current, [this] { return feed; })
    {
        feed = server.url(QStringLiteral("/api/appcast.xml")).toString();
    }

    // Runs one check to its end and tells whether it really ran: it has to be under way when the
    // call returns, signal a change within 10 seconds, and leave the checker ready for another.
    bool checkAndWait(bool byUser = true)
    {
        // Created before the check starts, so that no signal of it can be missed. wait() counts
        // only signals that arrive while it waits, so the one for the start, already emitted by
        // then, does not pass for the end.
        QSignalSpy ended(&checker, &UpdateChecker::canCheckForUpdatesChanged);
        if (byUser)
            checker.checkForUpdates();
        else
            checker.checkInBackground();
        // Evaluated from left to right: a check that was refused leaves canCheckForUpdates() true
        // and gives false at once, without the 10 second wait.
        return !checker.canCheckForUpdates() && ended.wait(10000) && checker.canCheckForUpdates();
    }

    // The order matters. Members are destroyed in reverse, so the checker goes first, while the
    // string its callback reads and the server it talks to still exist.
    FakeHttpServer server;
    QString feed;
    UpdateChecker checker;
};

}  // namespace

// Qt Test runs the private slots as tests. One whose name ends in _data fills the table for the
// slot of the same name, which then runs once for each row and takes its values with QFETCH.
class TestUpdateChecker : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void versionsCompare_data()
    {
        QTest::addColumn<QString>("a");
        QTest::addColumn<QString>("b");
        // The exact result of compare(a, b): 1 when a is newer, 0 when both are equal, -1 when a
        // is older.
        QTest::addColumn<int>("order");
        // Compared as text, 1.10.0 would come before 1.9.3; by value 10 is greater than 9.
        QTest::newRow("by value") << "1.10.0"
                                  << "1.9.3" << 1;
        QTest::newRow("missing parts are zero") << "1.2"
                                                << "1.2.0" << 0;
        QTest::newRow("a pre-release before its release") << "1.2.0b1"
                                                          << "1.2.0" << -1;
        // The suffix places 1.3-rc.1 below 1.3, but it must not pull it below 1.2.9, since 3 is
        // greater than 2 in the second part.
        QTest::newRow("a pre-release after the release before") << "1.3-rc.1"
                                                                << "1.2.9" << 1;
        // Numbers within the suffix count by value too; as text, "beta.10" would come before
        // "beta.9".
        QTest::newRow("pre-releases by number") << "2.0-beta.10"
                                                << "2.0-beta.9" << 1;
        QTest::newRow("pre-releases by word") << "2.0-alpha"
                                              << "2.0-beta" << -1;
        QTest::newRow("a leading v") << "v2.0"
                                     << "2.0" << 0;
    }
    void versionsCompare()
    {
        QFETCH(QString, a);
        QFETCH(QString, b);
        QFETCH(int, order);
        QCOMPARE(UpdateVersion::compare(a, b), order);
        // Swapping the arguments must only flip the sign, so each row also covers the opposite
        // case: 1.2.0 against 1.2.0b1 has to give 1.
        QCOMPARE(UpdateVersion::compare(b, a), -order);
    }

    void theNewestReleaseOfTheFeed_data()
    {
        QTest::addColumn<QByteArray>("feed");
        QTest::addColumn<QString>("version");  // empty: none
        QTest::addColumn<QString>("link");
        // The newest stands in the middle, and as text 1.9.0 would be the greatest, so neither
        // taking the first or last item nor sorting strings gives 1.10.0.
        QTest::newRow("newest anywhere in the list")
            << appcastListing({QStringLiteral("1.1.0"), QStringLiteral("1.10.0"), QStringLiteral("1.9.0")})
            << QStringLiteral("1.10.0") << QStringLiteral("https://example.org/releases/1.10.0");
        // The enclosure carries both 310 and 3.1. The short version has to win, and the release
        // notes are preferred to the download as the link.
        QTest::newRow("the short version, from the enclosure, the release notes as link")
            << appcastListing(
                   {},
                   QStringLiteral("<item><sparkle:releaseNotesLink>https://example.org/notes</sparkle:releaseNotesLink>"
                                  "<enclosure url=\"https://example.org/v.tar.gz\" sparkle:version=\"310\" "
                                  "sparkle:shortVersionString=\"3.1\"/></item>"))
            << QStringLiteral("3.1") << QStringLiteral("https://example.org/notes");
        QTest::newRow("only the download, whose link is kept")
            << appcastListing({},
                              QStringLiteral("<item><sparkle:version>4.0</sparkle:version>"
                                             "<enclosure url=\"https://example.org/4.tar.gz\"/></item>"))
            << QStringLiteral("4.0") << QStringLiteral("https://example.org/4.tar.gz");
        // By number 9.0 would win, but its only enclosure is marked for macOS, so 1.0 remains the
        // newest.
        QTest::newRow("a release for another system only is left out") << appcastListing(
            {QStringLiteral("1.0")},
            QStringLiteral("<item><sparkle:version>9.0</sparkle:version><enclosure url=\"https://example.org/9.dmg\" "
                           "sparkle:os=\"macos\"/></item>")) << QStringLiteral("1.0")
                                                                       << QStringLiteral(
                                                                              "https://example.org/releases/1.0");
        // Only the link is dropped. The release still counts, so the row expects version 5.0
        // together with an empty link.
        QTest::newRow("a link that is not a web page is dropped") << appcastListing(
            {}, QStringLiteral("<item><link>file:///etc/passwd</link><sparkle:version>5.0</sparkle:version></item>"))
                                                                  << QStringLiteral("5.0") << QString();
        QTest::newRow("not a feed") << QByteArray("{\"version\": \"9.0\"}") << QString() << QString();
        // A document broken off after 200 bytes has to give no release at all.
        QTest::newRow("cut short") << appcastListing({QStringLiteral("2.0")}).left(200) << QString() << QString();
    }
    void theNewestReleaseOfTheFeed()
    {
        QFETCH(QByteArray, feed);
        QFETCH(QString, version);
        QFETCH(QString, link);
        // No release turns into two empty strings below, which is how the table writes "none".
        const std::optional<Appcast::Release> release = Appcast::newest(feed);
        QCOMPARE(release ? release->version : QString(), version);
        QCOMPARE(release ? release->link.toString() : QString(), link);
    }

    void aNewerVersionShowsTheNoticeWithItsLink_data()
    {
        QTest::addColumn<QString>("newest");
        QTest::addColumn<bool>("shown");
        QTest::newRow("newer") << QStringLiteral("1.3.0") << true;
        // 1.2 equals the running 1.2.0, because a missing part counts as zero.
        QTest::newRow("equal") << QStringLiteral("1.2") << false;
        QTest::newRow("older") << QStringLiteral("1.1.9") << false;
        // 1.2.0-rc.1 comes before 1.2.0, so someone on the release is not offered its own
        // pre-release.
        QTest::newRow("a pre-release of the current version") << QStringLiteral("1.2.0-rc.1") << false;
    }
    void aNewerVersionShowsTheNoticeWithItsLink()
    {
        QFETCH(QString, newest);
        QFETCH(bool, shown);
        // Runs as version 1.2.0, the default of Checker, which the expected status texts below
        // spell out.
        Checker c;
        c.server.enqueue(
            FakeResponse::reply(200, appcastListing({QStringLiteral("1.0.0"), newest}), "application/xml"));
        QVERIFY(c.checkAndWait());
        QCOMPARE(c.checker.showsNotice(), shown);
        QCOMPARE(c.checker.status(), shown ? Status::UpdateAvailable : Status::UpToDate);
        // When nothing newer is found, the version and link stay empty, even though the feed did
        // list releases.
        QCOMPARE(c.checker.availableVersion(), shown ? newest : QString());
        QCOMPARE(c.checker.releaseLinkText(),
                 shown ? QStringLiteral("https://example.org/releases/") + newest : QString());
        // The version can be written out as 1.3.0 because "newer" is the only row with a notice.
        QCOMPARE(c.checker.statusText(),
                 shown ? QStringLiteral("Velnora 1.3.0 is available (you have 1.2.0).")
                       : QStringLiteral("Velnora 1.2.0 is the newest version."));
        // It only reads the feed: nothing is downloaded.
        QCOMPARE(c.server.requests().size(), 1);
        QCOMPARE(c.server.requests().first().method, QByteArray("GET"));
        QCOMPARE(c.server.requests().first().path(), QStringLiteral("/api/appcast.xml"));
    }

    void aFailedCheckTellsTheUserOnlyWhenAsked_data()
    {
        QTest::addColumn<bool>("byUser");
        QTest::newRow("asked by the user") << true;
        QTest::newRow("a check of its own") << false;
    }
    void aFailedCheckTellsTheUserOnlyWhenAsked()
    {
        QFETCH(bool, byUser);
        Checker c;
        // The first check finds 2.0, so that there is a result for the failing second check to
        // keep or replace.
        c.server.enqueue(FakeResponse::reply(200, appcastListing({QStringLiteral("2.0")}), "application/xml"));
        QVERIFY(c.checkAndWait(false));
        QVERIFY(c.checker.showsNotice());

        c.server.enqueue(FakeResponse::reply(503, "busy", "text/plain"));
        // The same 503 reply serves both rows; only who asked differs. A failure the user asked
        // for replaces the status, one in the background leaves it alone.
        QVERIFY(c.checkAndWait(byUser));
        if (byUser) {
            QCOMPARE(c.checker.status(), Status::Failed);
            QCOMPARE(c.checker.statusText(),
                     QStringLiteral("Could not check for updates: the update feed answered with HTTP 503."));
        } else {
            // What it knew stays.
            QCOMPARE(c.checker.status(), Status::UpdateAvailable);
            QVERIFY(c.checker.showsNotice());
        }
    }

    // The dismissal belongs to a version, not to a single check: after 1.3 is dismissed, finding
    // 1.3 again stays silent, and 1.4 brings the notice back. One checker is used throughout,
    // since the dismissal has to last from check to check.
    void aDismissedNoticeReturnsForANewerVersionOnly()
    {
        Checker c;
        c.server.enqueue(FakeResponse::reply(200, appcastListing({QStringLiteral("1.3")}), "application/xml"));
        QVERIFY(c.checkAndWait(false));
        c.checker.dismissNotice();
        QVERIFY(!c.checker.showsNotice());
        c.server.enqueue(FakeResponse::reply(200, appcastListing({QStringLiteral("1.3")}), "application/xml"));
        QVERIFY(c.checkAndWait(false));
        QVERIFY(!c.checker.showsNotice());
        c.server.enqueue(FakeResponse::reply(200, appcastListing({QStringLiteral("1.4")}), "application/xml"));
        QVERIFY(c.checkAndWait(false));
        QVERIFY(c.checker.showsNotice());
    }

    void withoutAUsableFeedNothingIsAsked_data()
    {
        QTest::addColumn<QString>("feed");
        QTest::newRow("empty: no checks") << QString();
        QTest::newRow("plain HTTP to another machine") << QStringLiteral("http://updates.example.org/api/appcast.xml");
        QTest::newRow("not a web address") << QStringLiteral("file:///tmp/appcast.xml");
    }
    void withoutAUsableFeedNothingIsAsked()
    {
        QFETCH(QString, feed);
        Checker c;
        // Replaces the server's address before any check; the callback hands the new value to the
        // checker.
        c.feed = feed;
        QVERIFY(!c.checker.canCheckForUpdates());
        // Both ways of starting a check must refuse. The status stays Idle instead of turning to
        // Failed, so an unusable address does not count as a failed check.
        c.checker.checkForUpdates();
        c.checker.checkInBackground();
        QCOMPARE(c.checker.status(), Status::Idle);
    }

    void aFeedLargerThanAnyAppcastIsGivenUp()
    {
        Checker c;
        // One byte over the cap, the smallest size that has to be refused. The content is only
        // spaces, yet the message must name the size, so the limit has to act before the feed is
        // judged as XML.
        c.server.enqueue(
            FakeResponse::stream({QByteArray(UpdateChecker::maxFeedBytes + 1, ' ')}, 0, "application/xml"));
        QVERIFY(c.checkAndWait());
        QCOMPARE(c.checker.status(), Status::Failed);
        QCOMPARE(c.checker.statusText(), QStringLiteral("Could not check for updates: the update feed is too large."));
    }

    // However much a feed holds, the check reads no further than the cap while it arrives.
    void aHugeFeedIsNotReadPastTheCap()
    {
        Checker c;
        // Paced, so that the server's own buffer does not swell; shared, so that it holds one piece.
        const QList<QByteArray> pieces(32 * UpdateChecker::maxFeedBytes / 65536, QByteArray(65536, ' '));
        // The pieces are 64 KiB each and add up to about 32 times the cap, so reading the whole
        // feed would stand out clearly against the limit of twice the cap below.
        c.server.enqueue(FakeResponse::stream(pieces, 1, "application/xml"));
        PeakMemory peak;
        // Reset just before the check, so that building the reply and starting the server do not
        // count towards the growth.
        if (!peak.reset())
            QSKIP("the kernel does not let this process reset its peak memory");
        QVERIFY(c.checkAndWait());
        const qint64 growth = peak.growth();
        qInfo("peak grew by %lld bytes", growth);
        QCOMPARE(c.checker.status(), Status::Failed);
        // Twice the cap leaves room for the buffers and other allocations of a check that keeps at
        // most one cap's worth of feed.
        QVERIFY2(growth < 2 * UpdateChecker::maxFeedBytes, qPrintable(QStringLiteral("peak grew by %1").arg(growth)));
        // The checker has to hang up as well as stop reading. The server notices the closed
        // connection a little later, hence the retrying comparison.
        QTRY_COMPARE(c.server.clientClosedCount(), 1);
    }

    // A feed that cannot be decoded fails at once, one that trickles in at its deadline.
    void feedsThatCannotBeRead_data()
    {
        QTest::addColumn<FakeResponse>("response");
        QTest::addColumn<QString>("failure");
        const QString undecodable = QStringLiteral("The reply could not be decoded");
        QTest::newRow("not gzip") << CompressedReplies::notGzip("application/xml") << undecodable;
        QTest::newRow("a gzip bomb") << CompressedReplies::gzipBomb(256 * 1024 * 1024, "application/xml")
                                     << undecodable;
        // A byte every 50 ms: never idle, never done.
        QTest::newRow("a trickle") << FakeResponse::stream(QList<QByteArray>(2000, " "), 50, "application/xml")
                                   << QStringLiteral("The request timed out.");
    }
    void feedsThatCannotBeRead()
    {
        QFETCH(FakeResponse, response);
        QFETCH(QString, failure);
        Checker c;
        // The idle limit of 20 seconds is longer than the 10 seconds checkAndWait allows, so a
        // check that only the idle limit could end would fail the test.
        c.checker.setTimeLimits({.idle = 20s, .total = 500ms});
        c.server.enqueue(response.endingWith(FakeResponse::Ending::Stall));
        QVERIFY(c.checkAndWait());
        QCOMPARE(c.checker.status(), Status::Failed);
        // Only the beginning is compared, so more detail may follow the reason.
        QVERIFY2(c.checker.statusText().startsWith(QStringLiteral("Could not check for updates: ") + failure),
                 qPrintable(c.checker.statusText()));
    }
};

// Runs with a QCoreApplication, which supplies the event loop without needing a display. The moc
// file is included below because a class with Q_OBJECT is defined in this source file.
QTEST_GUILESS_MAIN(TestUpdateChecker)
#include "tst_updatechecker.moc"
