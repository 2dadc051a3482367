#include "knowledgeingestor.h"
#include "notesfolder.h"
#include "testfiles.h"
#include "ziparchive.h"

#include <QCoroTask>
#include <QDir>
#include <QFileInfo>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QtTest>

using Entry = ZipArchive::Entry;

namespace {

std::optional<KnowledgeBase> ingest(const QString &path, const QString &destDir)
{
    return QCoro::waitFor(KnowledgeIngestor::ingest(path, destDir));
}

void writeVaultList(const QString &path, const QByteArray &json)
{
    QDir().mkpath(QFileInfo(path).absolutePath());
    QFile file(path);
    QVERIFY(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
    file.write(json);
}

QString configFolder()
{
    return QStandardPaths::writableLocation(QStandardPaths::GenericConfigLocation);
}

}  // namespace

class TestKnowledgeIngestor : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void aFolderIsUsedInPlace()
    {
        NotesFolder notes;
        notes.write(QStringLiteral("Inbox/plan.md"), "# Plan");
        notes.write(QStringLiteral("todo.txt"), "milk");
        QTemporaryDir destination;
        const QString folder = notes.path(QStringLiteral("Inbox"));
        const std::optional<KnowledgeBase> base = ingest(notes.root(), destination.filePath(QStringLiteral("X")));
        QVERIFY(base);
        QCOMPARE(base->name, QFileInfo(notes.root()).fileName());
        QCOMPARE(base->sourcePath, QFileInfo(notes.root()).fileName());
        QCOMPARE(base->rootURL, QDir::cleanPath(notes.root()));
        QVERIFY(!base->isExtracted);
        QCOMPARE(base->fileCount, 2);
        QVERIFY(!base->id.isNull());
        QVERIFY(base->createdAt.isValid());
        QVERIFY(!QFileInfo::exists(destination.filePath(QStringLiteral("X"))));  // nothing copied
        QVERIFY(QFileInfo::exists(folder));
    }

    void anArchiveIsUnpackedIntoItsOwnFolder()
    {
        QTemporaryDir work;
        const QString archive = work.filePath(QStringLiteral("Notes.ZIP"));
        ZipArchive::write(archive,
                          {{QStringLiteral("Notes/"), {}, Entry::Kind::Folder},
                           {QStringLiteral("Notes/a.md"), "# A"},
                           {QStringLiteral("Notes/deep/b.md"), "# B"}});
        const QString destination = work.filePath(QStringLiteral("dest"));
        const std::optional<KnowledgeBase> base = ingest(archive, destination);
        QVERIFY(base);
        QCOMPARE(base->name, QStringLiteral("Notes"));
        QCOMPARE(base->sourcePath, QStringLiteral("Notes.ZIP"));
        QCOMPARE(base->rootURL, destination + QStringLiteral("/files"));
        QVERIFY(base->isExtracted);
        QCOMPARE(base->fileCount, 2);
        // One top folder in the archive gives a root that holds it.
        QCOMPARE(QDir(base->rootURL).entryList(QDir::AllEntries | QDir::NoDotAndDotDot), {QStringLiteral("Notes")});
        QCOMPARE(TestFiles::read(base->rootURL + QStringLiteral("/Notes/deep/b.md")), QByteArray("# B"));
    }

    void entriesOutsideTheFolderAndLinksAreLeftOut()
    {
        QTemporaryDir work;
        const QString archive = work.filePath(QStringLiteral("evil.zip"));
        const QString absolute = work.filePath(QStringLiteral("elsewhere/abs.md"));
        ZipArchive::write(archive,
                          {
                              {QStringLiteral("good.md"), "fine"},
                              {QStringLiteral("../evil.md"), "escaped"},
                              {QStringLiteral("sub/../../evil2.md"), "escaped"},
                              {absolute, "absolute"},
                              {QStringLiteral("etc"), "/etc", Entry::Kind::SymbolicLink},
                              {QStringLiteral("etc/passwd"), "written through the link"},
                          });
        // The archive really holds what an archiver would refuse to write.
        const QStringList names = ZipArchive::names(archive);
        QVERIFY(names.contains(QStringLiteral("../evil.md")));
        QVERIFY(names.contains(absolute));
        const QString destination = work.filePath(QStringLiteral("dest"));
        const std::optional<KnowledgeBase> base = ingest(archive, destination);
        QVERIFY(base);
        const QString root = base->rootURL;
        QCOMPARE(TestFiles::read(root + QStringLiteral("/good.md")), QByteArray("fine"));
        QVERIFY(!QFileInfo::exists(destination + QStringLiteral("/evil.md")));
        QVERIFY(!QFileInfo::exists(work.filePath(QStringLiteral("evil.md"))));
        QVERIFY(!QFileInfo::exists(destination + QStringLiteral("/evil2.md")));
        QVERIFY(!QFileInfo::exists(absolute));
        const QFileInfo link(root + QStringLiteral("/etc"));
        QVERIFY(!link.isSymLink());
        // Where the link would have been, the later entry is an ordinary folder of the archive's own.
        if (link.exists())
            QCOMPARE(link.canonicalFilePath(), QFileInfo(root).canonicalFilePath() + QStringLiteral("/etc"));
        for (const QString &name : QDir(root).entryList(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::System))
            QVERIFY2(!QFileInfo(root + QLatin1Char('/') + name).isSymLink(), qPrintable(name));
    }

    void whatCannotBeABase_data()
    {
        QTest::addColumn<QString>("name");
        QTest::addColumn<QByteArray>("bytes");
        QTest::newRow("a PDF") << QStringLiteral("manual.pdf") << QByteArray("%PDF-1.4");
        QTest::newRow("a damaged archive") << QStringLiteral("broken.zip") << QByteArray("PK\x03\x04 not really");
        QTest::newRow("missing") << QStringLiteral("gone.zip") << QByteArray();
    }
    void whatCannotBeABase()
    {
        QFETCH(QString, name);
        QFETCH(QByteArray, bytes);
        NotesFolder work;
        if (!bytes.isEmpty())
            work.write(name, bytes);
        QTest::ignoreMessage(QtCriticalMsg, QRegularExpression(QStringLiteral("^KnowledgeIngestor error: ")));
        QVERIFY(!ingest(work.path(name), work.path(QStringLiteral("dest"))));
    }

    void countingTextFiles_data()
    {
        QTest::addColumn<QString>("path");
        QTest::addColumn<bool>("counted");
        const auto row
            = [](const char *path, bool counted) { QTest::newRow(path) << QString::fromUtf8(path) << counted; };
        row("notes.md", true);
        row("NOTES.MD", true);
        row("Makefile", true);
        row("app.env", true);  // a knowledge file, though the index never reads it
        row("max.md", true);  // 499,999 bytes
        row("over.md", false);  // 500,000
        row("empty.md", false);
        row("photo.jpg", false);
        row("manual.pdf", false);
        row("node_modules/lib/index.js", false);
        row(".git/config", false);
        row(".env", false);
        row("Build/report.md", true);
        row("vendor/bundle/gem.rb", false);
    }
    void countingTextFiles()
    {
        QFETCH(QString, path);
        QFETCH(bool, counted);
        NotesFolder notes;
        if (path == QLatin1String("max.md"))
            notes.writeSparse(path, 499'999);
        else if (path == QLatin1String("over.md"))
            notes.writeSparse(path, 500'000);
        else
            notes.write(path, path == QLatin1String("empty.md") ? QByteArray() : QByteArray("text"));
        QCOMPARE(KnowledgeIngestor::countFiles(notes.root()), counted ? 1 : 0);
    }

    void countingAFolderThatCannotBeRead()
    {
        QCOMPARE(KnowledgeIngestor::countFiles(QStringLiteral("/nonexistent/velnora")), 0);
    }

    void obsidianVaultsLastOpenedFirst()
    {
        NotesFolder vaults;
        vaults.write(QStringLiteral("A/a.md"), "a");
        vaults.write(QStringLiteral("B/b.md"), "b");
        vaults.write(QStringLiteral("C/c.md"), "c");
        const QByteArray list = QStringLiteral(R"({"vaults": {
            "1": {"path": "%1", "ts": 1700000000000, "open": true},
            "2": {"path": "%2", "ts": 1710000000000},
            "3": {"ts": 1720000000000}
        }})")
                                    .arg(vaults.path(QStringLiteral("A")), vaults.path(QStringLiteral("B")))
                                    .toUtf8();
        const QString own = configFolder() + QStringLiteral("/obsidian/obsidian.json");
        writeVaultList(own, list);
        QCOMPARE(KnowledgeIngestor::obsidianVaults(),
                 QStringList({vaults.path(QStringLiteral("B")), vaults.path(QStringLiteral("A"))}));

        // A Flatpak install's list joins in, ordered with the rest.
        const QString flatpak
            = QDir::homePath() + QStringLiteral("/.var/app/md.obsidian.Obsidian/config/obsidian/obsidian.json");
        writeVaultList(flatpak,
                       QStringLiteral(R"({"vaults": {"x": {"path": "%1", "ts": 1705000000000}}})")
                           .arg(vaults.path(QStringLiteral("C")))
                           .toUtf8());
        QCOMPARE(KnowledgeIngestor::obsidianVaults(),
                 QStringList({vaults.path(QStringLiteral("B")), vaults.path(QStringLiteral("C")),
                              vaults.path(QStringLiteral("A"))}));
        QFile::remove(flatpak);

        vaults.remove(QStringLiteral("A/a.md"));
        QDir(vaults.path(QStringLiteral("A"))).removeRecursively();
        QCOMPARE(KnowledgeIngestor::obsidianVaults(), QStringList({vaults.path(QStringLiteral("B"))}));

        writeVaultList(own, "{not json");
        QCOMPARE(KnowledgeIngestor::obsidianVaults(), QStringList());
        QFile::remove(own);
        QCOMPARE(KnowledgeIngestor::obsidianVaults(), QStringList());
    }
};

QTEST_GUILESS_MAIN(TestKnowledgeIngestor)
#include "tst_knowledgeingestor.moc"
