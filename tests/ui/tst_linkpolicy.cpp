/*
 * Checks two answers of LinkPolicy: isLinkable judges a URL by itself, while mayOpen also takes a
 * list of root folders. The table feeds both the same URL and expects them to agree without roots,
 * except for file URLs, which count as linkable but open only when they lead inside a root. The
 * file cases use real files in temporary folders, because the right answer depends on links and
 * ".." steps on disk.
 */
#include "linkpolicy.h"

#include <QFile>
#include <QTemporaryDir>
#include <QtTest>

class TestLinkPolicy : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void schemes_data()
    {
        QTest::addColumn<QString>("url");
        QTest::addColumn<bool>("linkable");
        QTest::newRow("https") << "https://example.com/a" << true;
        QTest::newRow("http") << "http://example.com" << true;
        QTest::newRow("http without host") << "http:///etc/passwd" << false;
        QTest::newRow("mailto") << "mailto:a@example.com" << true;
        QTest::newRow("obsidian") << "obsidian://open?path=x" << true;
        QTest::newRow("javascript") << "javascript:alert(1)" << false;
        QTest::newRow("JavaScript in capitals") << "JAVASCRIPT:alert(1)" << false;
        QTest::newRow("data") << "data:text/html,x" << false;
        QTest::newRow("custom handler") << "steam://run/1" << false;
        QTest::newRow("relative") << "notes/a.md" << false;
        QTest::newRow("file") << "file:///tmp/a.md" << true;
    }

    void schemes()
    {
        QFETCH(QString, url);
        QFETCH(bool, linkable);
        QCOMPARE(LinkPolicy::isLinkable(QUrl(url)), linkable);
        // The file row would fail here: it is linkable, but with an empty root list no file may be
        // opened.
        if (!url.startsWith("file:"))
            QCOMPARE(LinkPolicy::mayOpen(QUrl(url), {}), linkable);
    }

    void filesOnlyInsideAKnowledgeBase()
    {
        QTemporaryDir base;
        QTemporaryDir outside;
        QVERIFY(base.isValid() && outside.isValid());
        const QString note = base.filePath("note.md");
        const QString secret = outside.filePath("secret.sh");
        for (const QString &path : {note, secret}) {
            QFile f(path);
            QVERIFY(f.open(QIODevice::WriteOnly));
        }
        // The link's own path lies inside the root and only its target lies outside, so comparing
        // path text alone would let it through.
        QVERIFY(QFile::link(secret, base.filePath("link.sh")));
        const QStringList roots{base.path()};

        QVERIFY(LinkPolicy::mayOpen(QUrl::fromLocalFile(note), roots));
        QVERIFY(!LinkPolicy::mayOpen(QUrl::fromLocalFile(note), {}));
        QVERIFY(!LinkPolicy::mayOpen(QUrl::fromLocalFile(secret), roots));
        QVERIFY(!LinkPolicy::mayOpen(QUrl::fromLocalFile(base.filePath("link.sh")), roots));
        // This path begins with the root's own text and then climbs out with "..", so it must be
        // resolved before it is compared.
        QVERIFY(!LinkPolicy::mayOpen(
            QUrl::fromLocalFile(base.path() + "/../" + QFileInfo(outside.path()).fileName() + "/secret.sh"), roots));
        // A sibling folder whose name starts with the root's name is outside it.
        QVERIFY(QDir().mkpath(base.path() + "-other"));
        QFile sibling(base.path() + "-other/x.md");
        QVERIFY(sibling.open(QIODevice::WriteOnly));
        sibling.close();
        QVERIFY(!LinkPolicy::mayOpen(QUrl::fromLocalFile(sibling.fileName()), roots));
        // Neither QTemporaryDir owns this folder, so it is removed by hand.
        QDir(base.path() + "-other").removeRecursively();
    }
};

QTEST_GUILESS_MAIN(TestLinkPolicy)
#include "tst_linkpolicy.moc"
