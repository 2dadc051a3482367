#include "indexrows.h"
#include "knowledgeaccess.h"
#include "knowledgebase.h"
#include "knowledgefilereader.h"
#include "knowledgefolderlist.h"
#include "knowledgesearchtext.h"
#include "knowledgestore.h"
#include "notesfolder.h"
#include "searchindex.h"

#include <QTemporaryDir>
#include <QtTest>
#include <memory>

namespace {

const QUuid baseId(QStringLiteral("{33333333-3333-3333-3333-333333333333}"));

// One base with every kind of file that must stay away from a model, and two that may reach it.
// Each file's text holds a word of its own, so its text can be looked for in every output.
struct SecretsBase {
    NotesFolder notes;
    QTemporaryDir knowledge;
    std::unique_ptr<SearchIndex> index;

    SecretsBase()
    {
        notes.write(QStringLiteral(".env"), "API_KEY=wordenvfile\n");
        notes.write(QStringLiteral("prod.env"), "TOKEN=wordprodenv\n");
        notes.write(QStringLiteral("id_rsa"), "wordidrsa private half\n");
        notes.write(QStringLiteral("id_ed25519.pub"), "ssh-ed25519 AAAAC3Nza wordpublickey me@host\n");
        notes.write(QStringLiteral("config/server.key.txt"), "wordserverkey\n");
        notes.write(QStringLiteral("cert.pem"), "wordcertpem\n");
        notes.write(QStringLiteral("notes.txt"),
                    "Server notes wordpemblock\n-----BEGIN OPENSSH PRIVATE KEY-----\n"
                    "b3BlbnNzaC1rZXktdjEAAAAA\n-----END OPENSSH PRIVATE KEY-----\n");
        notes.write(QStringLiteral(".git/config"),
                    "[remote \"origin\"]\n\turl = https://me:wordgittoken@example.org/x\n");
        notes.write(QStringLiteral(".hidden/a.md"), "wordhiddennote\n");
        notes.link(QStringLiteral("README.md"), notes.path(QStringLiteral(".env")));
        notes.write(QStringLiteral("plan.md"), "# Plan\nThe launch wordplannote is in May.\n");
        index = std::make_unique<SearchIndex>(knowledge.filePath(QStringLiteral("search.sqlite")));
        index->index(source());
    }

    SearchIndex::Source source() const
    {
        return {baseId.toString(QUuid::WithoutBraces).toUpper(), QStringLiteral("Notes"), notes.root()};
    }
};

}  // namespace

class TestKnowledgeAccess : public QObject {
    Q_OBJECT

    std::unique_ptr<SecretsBase> m_base;

private Q_SLOTS:
    void initTestCase()
    {
        m_base = std::make_unique<SecretsBase>();
    }

    void whatMayReachAModel_data()
    {
        QTest::addColumn<QString>("path");
        QTest::addColumn<QString>("word");
        QTest::addColumn<bool>("allowed");
        QTest::newRow(".env") << ".env"
                              << "wordenvfile" << false;
        QTest::newRow("prod.env") << "prod.env"
                                  << "wordprodenv" << false;
        QTest::newRow("id_rsa") << "id_rsa"
                                << "wordidrsa" << false;
        QTest::newRow("a public key") << "id_ed25519.pub"
                                      << "wordpublickey" << true;
        QTest::newRow("server.key.txt") << "config/server.key.txt"
                                        << "wordserverkey" << false;
        QTest::newRow("cert.pem") << "cert.pem"
                                  << "wordcertpem" << false;
        QTest::newRow("a private key in a note") << "notes.txt"
                                                 << "wordpemblock" << false;
        QTest::newRow(".git/config") << ".git/config"
                                     << "wordgittoken" << false;
        QTest::newRow("a hidden folder") << ".hidden/a.md"
                                         << "wordhiddennote" << false;
        QTest::newRow("a link to .env") << "README.md"
                                        << "wordenvfile" << false;
        QTest::newRow("a plain note") << "plan.md"
                                      << "wordplannote" << true;
    }

    void whatMayReachAModel()
    {
        QFETCH(QString, path);
        QFETCH(QString, word);
        QFETCH(bool, allowed);
        const SearchIndex::Source source = m_base->source();
        QCOMPARE(KnowledgeAccess::mayReachModel(source.root, path), allowed);

        const QString read = kbReadFile(*m_base->index, path, std::nullopt, {source});
        QVERIFY2(read.contains(word) == allowed, qPrintable(read));

        // Every other way text leaves the base: only the plain note's word is in the index; a
        // public key is no indexed type, but it is no secret either.
        const bool indexed = allowed && path.endsWith(QLatin1String(".md"));
        const QString found = kbSearch(*m_base->index, word, std::nullopt, {source});
        QVERIFY2(found.startsWith(QLatin1String("No results")) == !indexed, qPrintable(found));
        const QString grep = grepKnowledgeBase(source.root, word, std::nullopt);
        QCOMPARE(grep.startsWith(QLatin1String("Search results")), indexed);
        const QStringList rows = IndexRows::query(m_base->knowledge.filePath(QStringLiteral("search.sqlite")),
                                                  QStringLiteral("SELECT body FROM chunks"));
        QCOMPARE(rows.join(QLatin1Char('\n')).contains(word), indexed);

        const KnowledgeBase base = m_base->notes.base(baseId);
        const KnowledgeStore::ContextBlock block
            = KnowledgeStore::contextBlock(base, std::nullopt, m_base->knowledge.path());
        QVERIFY2(block.text.contains(word) == indexed, qPrintable(block.text));
        QCOMPARE(block.inlinedPaths.contains(path), indexed);
    }

    void listingsNameNoSecret()
    {
        const SearchIndex::Source source = m_base->source();
        const QString root = kbList(std::nullopt, {source});
        QCOMPARE(root, QStringLiteral("Contents of Notes:\nconfig/\nplan.md"));
        QCOMPARE(kbList(QStringLiteral("config"), {source}), QStringLiteral("Contents of config:"));
        const QString tree = KnowledgeStore::fileTree(m_base->notes.base(baseId), 120);
        // "prod.env" is the last of the folder, so no line takes the last connector.
        QCOMPARE(tree, QStringLiteral("Notes/\n\u251c\u2500\u2500 config/\n\u251c\u2500\u2500 plan.md"));
        QCOMPARE(kbList(QStringLiteral(".git"), {source}), QStringLiteral("Error: could not list '.git'"));
        QCOMPARE(kbList(QStringLiteral(".hidden/"), {source}), QStringLiteral("Error: could not list '.hidden'"));
    }

    void namesLikeSecrets_data()
    {
        QTest::addColumn<QString>("name");
        QTest::addColumn<bool>("secret");
        for (const char *name : {".env", "prod.env", "Staging.ENV", "server.pem", "tls.key", "server.key.txt", "id_rsa",
                                 "id_dsa", "id_ecdsa", "id_ed25519", "id_rsa.old", "id_ed25519_work", "store.p12",
                                 "store.pfx", ".netrc", ".pgpass", "credentials"})
            QTest::newRow(name) << QString::fromLatin1(name) << true;
        for (const char *name : {"id_rsa.pub", "id_ed25519.pub", "environment.md", "keynote.md", "monkey.txt",
                                 "credentials.md", "notes.txt", "env"})
            QTest::newRow(name) << QString::fromLatin1(name) << false;
    }

    void namesLikeSecrets()
    {
        QFETCH(QString, name);
        QFETCH(bool, secret);
        QCOMPARE(KnowledgeAccess::isSecretName(name), secret);
    }

    void privateKeyBlocks_data()
    {
        QTest::addColumn<QByteArray>("head");
        QTest::addColumn<bool>("holds");
        QTest::newRow("rsa") << QByteArray("x\n-----BEGIN RSA PRIVATE KEY-----\nabc") << true;
        QTest::newRow("pkcs8") << QByteArray("-----BEGIN PRIVATE KEY-----") << true;
        QTest::newRow("encrypted") << QByteArray("-----BEGIN ENCRYPTED PRIVATE KEY-----") << true;
        QTest::newRow("a certificate") << QByteArray("-----BEGIN CERTIFICATE-----\nMIIB") << false;
        QTest::newRow("a public key") << QByteArray("-----BEGIN PUBLIC KEY-----") << false;
        QTest::newRow("prose about keys") << QByteArray("The -----BEGIN line, then PRIVATE KEY----- later") << false;
    }

    void privateKeyBlocks()
    {
        QFETCH(QByteArray, head);
        QFETCH(bool, holds);
        QCOMPARE(KnowledgeAccess::holdsPrivateKey(head), holds);
    }
};

QTEST_GUILESS_MAIN(TestKnowledgeAccess)
#include "tst_knowledgeaccess.moc"
