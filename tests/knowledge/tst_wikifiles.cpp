/*
 * Runs WikiIngestService against real folders and checks what ends up on disk. Apart from the slug
 * table, each test creates its own Wiki, a temporary knowledge directory plus a random base id,
 * and writes pages through it. The checks then compare the folder listing, the raw page text, the
 * generated index and the parsed page list, because one write affects several of them. No model,
 * network or event loop is involved, so the calls run straight through in order.
 */
#include "textfiles.h"
#include "wikiingestservice.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <QtTest>

namespace {

// One wiki in a directory of its own. The directory is deleted with the struct, and the random id
// keeps the wikis of two tests apart.
struct Wiki {
    QTemporaryDir knowledge;
    QUuid id = QUuid::createUuid();

    void write(const QString &title, const QString &content)
    {
        // writePage returns the text of a failure, so an empty optional means success. qFatal ends
        // the run here, since later checks would mean nothing without the page.
        if (const std::optional<QString> failure = WikiIngestService::writePage(title, content, id, knowledge.path()))
            qFatal("page not written: %s", qPrintable(*failure));
    }
    QString folder() const
    {
        return WikiIngestService::wikiFolder(id, knowledge.path());
    }
    QStringList files() const
    {
        // Hidden files are included because a title without letters or digits gives a file named
        // ".md", which Unix counts as hidden.
        return QDir(folder()).entryList(QDir::Files | QDir::Hidden, QDir::Name);
    }
    QString index() const
    {
        return WikiIngestService::readIndex(id, knowledge.path()).value_or(QStringLiteral("(none)"));
    }
    QList<WikiIngestService::Page> pages() const
    {
        return WikiIngestService::listPages(id, knowledge.path());
    }
};

}  // namespace

class TestWikiFiles : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void slugs_data()
    {
        QTest::addColumn<QString>("title");
        QTest::addColumn<QString>("slug");
        QTest::newRow("words") << QStringLiteral("API Endpoints") << QStringLiteral("api_endpoints");
        QTest::newRow("punctuation runs")
            << QStringLiteral("Key Workflows / Overview!") << QStringLiteral("key_workflows_overview");
        QTest::newRow("accents stay") << QStringLiteral("Überblick") << QStringLiteral("überblick");
        QTest::newRow("numbers") << QStringLiteral("Release 2.1 Notes") << QStringLiteral("release_2_1_notes");
        // The combining accent stays with its letter: it is neither turned into an underscore nor
        // merged into a single é.
        QTest::newRow("combining mark") << QStringLiteral("Cafe\u0301 Menu") << QStringLiteral("cafe\u0301_menu");
        QTest::newRow("nothing alphanumeric") << QStringLiteral(" -- !") << QString();
    }

    void slugs()
    {
        QFETCH(QString, title);
        QFETCH(QString, slug);
        QCOMPARE(WikiIngestService::slug(title), slug);
    }

    void aWriteMakesThePageAndTheIndex()
    {
        Wiki wiki;
        QCOMPARE(wiki.pages().size(), 0);
        QCOMPARE(wiki.index(), QStringLiteral("(none)"));
        // Removing a wiki that was not written yet is no failure.
        QVERIFY(!WikiIngestService::removeWiki(wiki.id, wiki.knowledge.path()));

        wiki.write(QStringLiteral("Data Models"), QStringLiteral("## Tables\n\nUsers and orders.\nMore."));
        // Both titles have the slug data_models, so this write replaces the page before it, and
        // the heading takes the newer title.
        wiki.write(QStringLiteral("data-models"), QStringLiteral("Only orders now."));
        // A page that opens with its own heading keeps it: the index says Setup while the file is
        // named after Installation. The 101 characters are one more than a summary holds, so the
        // index shows 100 and an ellipsis; Exact, with 100, is shown uncut.
        wiki.write(QStringLiteral("Installation"), QStringLiteral("# Setup\n\n") + QString(101, u'x'));
        // Headings do not count as summary text, so this page's index entry ends after the colon.
        wiki.write(QStringLiteral("Headings"), QStringLiteral("# Headings\n\n## Only"));
        wiki.write(QStringLiteral("Exact"), QString(100, u'e'));
        wiki.write(QStringLiteral("?!"), QString());
        QCOMPARE(wiki.files(),
                 (QStringList{QStringLiteral(".md"), QStringLiteral("data_models.md"), QStringLiteral("exact.md"),
                              QStringLiteral("headings.md"), QStringLiteral("index.md"),
                              QStringLiteral("installation.md")}));
        QCOMPARE(TextFiles::readUtf8(wiki.folder() + QStringLiteral("/data_models.md")),
                 QStringLiteral("# data-models\n\nOnly orders now."));
        QCOMPARE(TextFiles::readUtf8(wiki.folder() + QStringLiteral("/.md")), QStringLiteral("# ?!\n\n"));
        // The order ignores case: by plain character codes, data-models would come after Setup.
        QCOMPARE(wiki.index(),
                 QStringLiteral("# Wiki Index\n\n"
                                "- **?!**: \n"
                                "- **data-models**: Only orders now.\n"
                                "- **Exact**: ")
                     + QString(100, u'e')
                     + QStringLiteral("\n- **Headings**: \n"
                                      "- **Setup**: ")
                     + QString(100, u'x') + QStringLiteral("\u2026"));

        QVERIFY(!WikiIngestService::removeWiki(wiki.id, wiki.knowledge.path()));
        QVERIFY(!QFileInfo::exists(wiki.folder()));
    }

    void onlyMarkdownPagesAreListed()
    {
        Wiki wiki;
        wiki.write(QStringLiteral("Page"), QStringLiteral("text"));
        // The extension is matched with its case, so Notes.MD is left out as well.
        for (const QString &name : {QStringLiteral("Notes.MD"), QStringLiteral("readme.txt")}) {
            QFile file(wiki.folder() + QLatin1Char('/') + name);
            QVERIFY(file.open(QIODevice::WriteOnly));
            file.write("# Other\n");
        }
        // The byte 0xff cannot occur in UTF-8. A page that does not decode is skipped, and the
        // other pages are still listed.
        QFile broken(wiki.folder() + QStringLiteral("/broken.md"));
        QVERIFY(broken.open(QIODevice::WriteOnly));
        broken.write("# Broken \xff\n");
        broken.close();
        const QList<WikiIngestService::Page> pages = wiki.pages();
        QCOMPARE(pages.size(), 1);
        QCOMPARE(pages.first().title, QStringLiteral("Page"));
    }

    // The index's own name is never given to a page, so the index stays what it lists.
    void aPageCalledIndexKeepsItsText()
    {
        Wiki wiki;
        wiki.write(QStringLiteral("Index"), QStringLiteral("Every topic of the launch."));
        wiki.write(QStringLiteral("Venue"), QStringLiteral("The hall."));
        QCOMPARE(
            wiki.files(),
            (QStringList{QStringLiteral("index.md"), QStringLiteral("index_page.md"), QStringLiteral("venue.md")}));
        QCOMPARE(wiki.index(),
                 QStringLiteral("# Wiki Index\n\n- **Index**: Every topic of the launch.\n"
                                "- **Venue**: The hall."));
    }

    void aFailedWriteLeavesTheIndex()
    {
        Wiki wiki;
        wiki.write(QStringLiteral("Page"), QStringLiteral("text"));
        const QString before = wiki.index();
        // Without write permission on the folder no new file can be created in it, so the write
        // fails before there is a page to index.
        QVERIFY(QFile::setPermissions(wiki.folder(), QFile::ReadOwner | QFile::ExeOwner));
        const std::optional<QString> failure = WikiIngestService::writePage(
            QStringLiteral("Other"), QStringLiteral("more"), wiki.id, wiki.knowledge.path());
        // Restored before any check can leave the test, so that the temporary directory can be
        // deleted.
        QFile::setPermissions(wiki.folder(), QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
        // Some users, such as root, are not bound by permission bits. The write then succeeds and
        // the test has nothing to show.
        if (QFileInfo::exists(wiki.folder() + QStringLiteral("/other.md")))
            QSKIP("the folder's permissions do not hold for this user");
        QVERIFY(failure);
        QCOMPARE(wiki.index(), before);
    }
};

QTEST_GUILESS_MAIN(TestWikiFiles)
#include "tst_wikifiles.moc"
