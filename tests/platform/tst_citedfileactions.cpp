/*
 * Checks what is handed to the desktop for a file on disk: the URL to open, the link for a note
 * inside a vault and the request to show the file in a file manager. The tests write real files
 * below one shared temporary folder and compare the URLs that come back. The file manager test
 * starts its own D-Bus daemon, first without and then with a FakeFileManager on it, and so sees
 * both the fallback and the request.
 */
#include "desktoplauncher.h"
#include "filemanagerreveal.h"
#include "obsidianlink.h"

#include <QDBusConnection>
#include <QDBusContext>
#include <QDBusMessage>
#include <QDir>
#include <QFile>
#include <QProcess>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QtTest>

namespace {

// Creates missing parent folders and replaces an existing file. Empty `permissions` leave the
// system's defaults. A failed QVERIFY returns from this helper only; the calling test goes on.
void write(const QString &path, const QByteArray &bytes, QFile::Permissions permissions = {})
{
    QDir().mkpath(QFileInfo(path).absolutePath());
    QFile file(path);
    QVERIFY(file.open(QIODevice::WriteOnly));
    file.write(bytes);
    file.close();
    if (permissions)
        QVERIFY(file.setPermissions(permissions));
}

// A file manager on the test's own bus that records what it was asked to show.
class FakeFileManager : public QObject, protected QDBusContext {
    Q_OBJECT
    Q_CLASSINFO("D-Bus Interface", "org.freedesktop.FileManager1")
public:
    QStringList shown;
public Q_SLOTS:
    // The slot is exported under its C++ name and parameter types, so both have to match the D-Bus
    // method.
    void ShowItems(const QStringList &uris, const QString &)
    {
        shown += uris;
        Q_EMIT asked();
    }
Q_SIGNALS:
    void asked();
};

}  // namespace

// What the buttons of a cited file's preview hand to the desktop.
class TestCitedFileActions : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void openNeverRunsAProgram_data()
    {
        QTest::addColumn<QString>("name");
        QTest::addColumn<QByteArray>("bytes");
        QTest::addColumn<bool>("executable");
        QTest::addColumn<bool>("opensFolder");

        QTest::newRow("a note") << "plan.md" << QByteArray("# Plan\n") << false << false;
        QTest::newRow("a PDF") << "report.pdf" << QByteArray("%PDF-1.4\n") << false << false;
        // Another Markdown note like the first row; here the execute bit sends it to its folder.
        QTest::newRow("an executable note") << "run.md" << QByteArray("# Run\n") << true << true;
        QTest::newRow("a launcher") << "app.desktop" << QByteArray("[Desktop Entry]\nExec=rm -rf ~\n") << false << true;
        QTest::newRow("a launcher in capitals") << "APP.DESKTOP" << QByteArray("[Desktop Entry]\n") << false << true;
        // There is no suffix here, so the content has to give the launcher away.
        QTest::newRow("a launcher by its content")
            << "notes" << QByteArray("[Desktop Entry]\nType=Application\n") << false << true;
        QTest::newRow("a script") << "tidy.sh" << QByteArray("#!/bin/sh\nrm -rf ~\n") << false << true;
    }

    void openNeverRunsAProgram()
    {
        QFETCH(QString, name);
        QFETCH(QByteArray, bytes);
        QFETCH(bool, executable);
        QFETCH(bool, opensFolder);

        const QString path = m_dir.filePath(QStringLiteral("base/") + name);
        write(path, bytes, executable ? QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner : QFile::Permissions());
        const QUrl target = DesktopLauncher::openTarget(path);
        QCOMPARE(target, QUrl::fromLocalFile(opensFolder ? m_dir.filePath(QStringLiteral("base")) : path));
    }

    void theObsidianLinkOnlyInsideAVault()
    {
        const QString vault = m_dir.filePath(QStringLiteral("My vault"));
        QVERIFY(QDir().mkpath(vault + QStringLiteral("/.obsidian")));
        const QString note = vault + QStringLiteral("/daily notes/2026-01-02 plan_v1~draft.md");
        write(note, "# Plan\n");
        const std::optional<QUrl> link = ObsidianLink::forFile(note);
        QVERIFY(link);
        // The temporary folder's path differs from run to run, so the expected link is built from
        // it. Slashes are kept and spaces become %20; the fixed part is checked as literal text
        // below.
        const QString expected
            = QStringLiteral("obsidian://open?path=") + QString::fromUtf8(QUrl::toPercentEncoding(note, "/-._~"));
        QCOMPARE(link->toString(QUrl::FullyEncoded), expected);
        QVERIFY(expected.contains(QStringLiteral("My%20vault/daily%20notes/2026-01-02%20plan_v1~draft.md")));

        // A vault marker that is a file counts; a folder beside the vault does not.
        const QString other = m_dir.filePath(QStringLiteral("other/sub/note.md"));
        write(other, "x");
        // No marker has been written above this note yet. Once it appears in "other", the parent
        // of the note's own folder, a link is given, so the search goes further up than one level.
        QCOMPARE(ObsidianLink::forFile(other), std::nullopt);
        write(m_dir.filePath(QStringLiteral("other/.obsidian")), "");
        QVERIFY(ObsidianLink::forFile(other));
    }

    void theObsidianLinkKeepsLettersOfAnyScript()
    {
        QCOMPARE(ObsidianLink::linkText(QStringLiteral("/n/Über ñ 日本.md")),
                 QStringLiteral("obsidian://open?path=/n/Über%20ñ%20日本.md"));
        // Left as they are, these characters could split or end the query, so & = # ? become %26
        // %3D %23 %3F.
        QCOMPARE(ObsidianLink::linkText(QStringLiteral("/a&b=c#d?.md")),
                 QStringLiteral("obsidian://open?path=/a%26b%3Dc%23d%3F.md"));
    }

    // The file manager on the bus is asked to show the file; without one the folder opens.
    void showInFolderAsksTheFileManager()
    {
        const QString config = m_dir.filePath(QStringLiteral("bus.conf"));
        // The bus listens in the temporary folder and looks there for services to start. The test
        // puts no service file there, so no installed file manager is started. Owning any name is
        // allowed, which registerService() below needs.
        write(config,
              QStringLiteral("<!DOCTYPE busconfig PUBLIC \"-//freedesktop//DTD D-Bus Bus Configuration 1.0//EN\""
                             " \"http://www.freedesktop.org/standards/dbus/1.0/busconfig.dtd\">"
                             "<busconfig><type>session</type><listen>unix:dir=%1</listen>"
                             "<auth>EXTERNAL</auth><servicedir>%1</servicedir><policy context=\"default\">"
                             "<allow send_destination=\"*\" eavesdrop=\"true\"/><allow eavesdrop=\"true\"/>"
                             "<allow own=\"*\"/></policy></busconfig>\n")
                  .arg(m_dir.path())
                  .toUtf8());
        QProcess daemon;
        // With --nofork the daemon stays this process's child, so terminate() reaches it.
        // --print-address=1 writes the address to standard output, where it is read as the first
        // line.
        daemon.start(QStringLiteral("dbus-daemon"),
                     {QStringLiteral("--nofork"), QStringLiteral("--print-address=1"),
                      QStringLiteral("--config-file=") + config});
        QVERIFY(daemon.waitForStarted(5000) && daemon.waitForReadyRead(5000));
        const QString address = QString::fromUtf8(daemon.readLine()).trimmed();
        {
            QDBusConnection client = QDBusConnection::connectToBus(address, QStringLiteral("client"));
            QVERIFY(client.isConnected());
            QList<QUrl> opened;
            const QString file = m_dir.filePath(QStringLiteral("base/plan.md"));
            write(file, "# Plan\n");
            const FileManagerReveal reveal(client, [&opened](const QUrl &folder) { opened.append(folder); });

            reveal.show(file);
            QTRY_COMPARE_WITH_TIMEOUT(opened, QList<QUrl>{QUrl::fromLocalFile(m_dir.filePath(QStringLiteral("base")))},
                                      10000);

            QDBusConnection service = QDBusConnection::connectToBus(address, QStringLiteral("service"));
            FakeFileManager manager;
            // The object is registered before the name, so that it is already in place when the
            // first call to that name arrives.
            QVERIFY(service.registerObject(QStringLiteral("/org/freedesktop/FileManager1"), &manager,
                                           QDBusConnection::ExportAllSlots));
            QVERIFY(service.registerService(QStringLiteral("org.freedesktop.FileManager1")));
            reveal.show(file);
            // The wait keeps the event loop running, which FakeFileManager needs to receive the
            // call, as it lives in this same thread.
            QTRY_COMPARE_WITH_TIMEOUT(manager.shown, QStringList{QUrl::fromLocalFile(file).toString()}, 10000);
            // Still the one entry from the first call, so the fallback did not run a second time.
            QCOMPARE(opened.size(), 1);
        }
        // The block above has ended the connection objects by now; a connection closes only when
        // no object refers to it any more.
        QDBusConnection::disconnectFromBus(QStringLiteral("client"));
        QDBusConnection::disconnectFromBus(QStringLiteral("service"));
        daemon.terminate();
        daemon.waitForFinished(5000);
    }

private:
    // Shared by all tests and deleted with the test object, so files from one test or row are
    // still there for the next.
    QTemporaryDir m_dir;
};

QTEST_MAIN(TestCitedFileActions)
#include "tst_citedfileactions.moc"
