/*
 * Checks which files SearchIndex::scan() finds under a root and the size and time it records for
 * each. The result maps paths relative to the root to stamps, so a file that is left out simply
 * has no key. One test builds the same mixed folder for each of its rows and asks about a single
 * path; the others cover exact stamps, a missing root and the set of indexed extensions.
 */
#include "notesfolder.h"
#include "searchindex.h"

#include <QTemporaryDir>
#include <QtTest>

class TestFolderScan : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void whatIsIndexed_data()
    {
        QTest::addColumn<QString>("path");
        QTest::addColumn<bool>("indexed");
        // The path doubles as the row's name, so a failure tells at once which file was judged
        // wrongly.
        const auto row
            = [](const char *path, bool indexed) { QTest::newRow(path) << QString::fromUtf8(path) << indexed; };
        row("NOTES.MD", true);  // extensions are compared lower-cased
        row("Makefile", true);  // no extension
        row("src/main.cpp", true);
        row("manual.pdf", true);
        row("photo.jpg", false);
        row("prod.env", false);  // a knowledge file, but never indexed
        row("Build/report.md", true);  // folder names are compared case-sensitively
        row("build/report.md", false);
        row("deep/er/node_modules/pkg/readme.md", false);
        row("vendor/bundle/gem.rb", false);
        row(".hidden.md", false);
        row(".obsidian/workspace.md", false);
        row("docs/.drafts/plan.md", false);
        row("empty.md", false);
        row("max.md", true);  // 2,000,000 bytes
        row("over.md", false);  // one byte more
        row("large.pdf", true);  // 80,000,000 bytes
        row("huge.pdf", false);
        row("outside/secret.md", false);  // a link to a folder outside the root
        row("linked.md", false);  // a link to a file outside the root
        row("inner/alias.md", false);  // links are not followed, also inside the root
    }
    void whatIsIndexed()
    {
        QFETCH(QString, path);
        QFETCH(bool, indexed);
        NotesFolder notes;
        // The folder is made in full for each row, so a path that is absent from the result was
        // passed over by the scan and not merely missing on disk.
        for (const char *name : {"NOTES.MD", "Makefile", "src/main.cpp", "photo.jpg", "prod.env", "Build/report.md",
                                 "build/report.md", "deep/er/node_modules/pkg/readme.md", "vendor/bundle/gem.rb",
                                 ".hidden.md", ".obsidian/workspace.md", "docs/.drafts/plan.md", "inner/real.md"})
            notes.write(QString::fromUtf8(name), "text");
        notes.write(QStringLiteral("manual.pdf"), "%PDF-1.4");
        notes.write(QStringLiteral("empty.md"), "");
        // Each pair stands at its limit and one byte past it, which shows that the limit itself is
        // still allowed and that PDFs have a higher one.
        notes.writeSparse(QStringLiteral("max.md"), 2'000'000);
        notes.writeSparse(QStringLiteral("over.md"), 2'000'001);
        notes.writeSparse(QStringLiteral("large.pdf"), 80'000'000);
        notes.writeSparse(QStringLiteral("huge.pdf"), 80'000'001);
        NotesFolder elsewhere;
        elsewhere.write(QStringLiteral("secret.md"), "password");
        notes.link(QStringLiteral("outside"), elsewhere.root());
        notes.link(QStringLiteral("linked.md"), elsewhere.path(QStringLiteral("secret.md")));
        // The target inner/real.md is an ordinary file in the same root, so this alias is left out
        // for being a link and not for where it leads.
        notes.link(QStringLiteral("inner/alias.md"), notes.path(QStringLiteral("inner/real.md")));

        const QHash<QString, SearchIndex::FileStamp> scanned = SearchIndex::scan(notes.root());
        QCOMPARE(scanned.contains(path), indexed);
        // Looks through the whole result in each row, so the linked secret may not turn up under
        // some other path either.
        for (auto it = scanned.cbegin(); it != scanned.cend(); ++it)
            QVERIFY2(!it.key().contains(QLatin1String("secret")), qPrintable(it.key()));
    }

    void stampsAreExact()
    {
        NotesFolder notes;
        notes.write(QStringLiteral("a/b.md"), "twelve bytes");
        // Seconds and nanoseconds are given apart and come back as one number of seconds with a
        // fraction.
        notes.setModified(QStringLiteral("a/b.md"), 1'700'000'000, 123'456'789);
        const auto scanned = SearchIndex::scan(notes.root());
        // Just the file is listed; its folder gets no entry of its own.
        QCOMPARE(scanned.keys(), QStringList{QStringLiteral("a/b.md")});
        QCOMPARE(scanned.value(QStringLiteral("a/b.md")).size, 12);
        QCOMPARE(scanned.value(QStringLiteral("a/b.md")).mtime, 1'700'000'000.123456789);
        // The root may come as a file URL.
        QCOMPARE(SearchIndex::scan(QUrl::fromLocalFile(notes.root()).toString()), scanned);
    }

    void missingRootIsEmpty()
    {
        QTemporaryDir dir;
        // The name "gone" is never created, so the scan must answer with an empty result instead
        // of failing.
        QVERIFY(SearchIndex::scan(dir.filePath(QStringLiteral("gone"))).isEmpty());
    }

    void indexedExtensions()
    {
        const QSet<QString> &extensions = SearchIndex::indexedExtensions();
        QVERIFY(extensions.contains(QStringLiteral("pdf")));
        // The empty extension stands for files such as Makefile.
        QVERIFY(extensions.contains(QString()));
        QVERIFY(!extensions.contains(QStringLiteral("env")));
        QCOMPARE(extensions.size(), 41);  // the 41 knowledge file types, less "env", plus "pdf"
    }
};

QTEST_MAIN(TestFolderScan)
#include "tst_folderscan.moc"
