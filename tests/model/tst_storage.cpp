/*
 * Tests where the application keeps its data and how JSON files and dates are written and read
 * back. Writes and deletions of files go through a storage queue, so the tests drain it before
 * they look at the disk. They share one data folder and run in the order of their declaration,
 * which matters for the last one, as it removes that folder.
 */
#include "apppaths.h"
#include "jsoncoding.h"
#include "jsonwriter.h"

#include <QDir>
#include <QFile>
#include <QJsonArray>
#include <QJsonObject>
#include <QSemaphore>
#include <QtTest>
#include <cmath>
#include <sys/stat.h>

namespace {

// As QFile reports them: the owner's bits, and the user's bits that mirror them.
const QFile::Permissions ownerOnly
    = QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner | QFile::ReadUser | QFile::WriteUser | QFile::ExeUser;

// A file that cannot be opened reads as empty, so the content checks of the caller fail.
QByteArray readAll(const QString &path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

}  // namespace

class TestStorage : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void rootLivesInTheUserDataFolder()
    {
        // The expected path is built from XDG_DATA_HOME, so the variable has to be set for the
        // test run.
        QCOMPARE(AppPaths::root(), qEnvironmentVariable("XDG_DATA_HOME") + QStringLiteral("/Velnora"));
        // Nobody but the owner may look inside: chats hold connector data.
        QCOMPARE(QFile::permissions(AppPaths::root()) & ~ownerOnly, QFile::Permissions());
        QVERIFY(QDir(AppPaths::threads()).exists());
        QCOMPARE(AppPaths::threadIndexFile(), AppPaths::threads() + QStringLiteral("/index.json"));
        const QUuid id = QUuid::fromString(QStringLiteral("3f2504e0-4f89-11d3-9a0c-0305e82c3301"));
        // QUuid's own toString gives lower case and braces; the file name has upper case and no
        // braces.
        QCOMPARE(QFileInfo(AppPaths::threadFile(id)).fileName(),
                 QStringLiteral("3F2504E0-4F89-11D3-9A0C-0305E82C3301.json"));
    }

    void writesSortedPrettyFilesInOrder()
    {
        const QString path = AppPaths::root() + QStringLiteral("/sample.json");
        // Fifty writes go to one path, and the last, with zeta at 49, must be what remains.
        for (int i = 0; i < 50; ++i)
            writeJSONAsync(QJsonObject{{QStringLiteral("zeta"), i}, {QStringLiteral("alpha"), QJsonArray{1, 2}}}, path);
        QVERIFY(storageQueue().drain());
        const QByteArray bytes = readAll(path);
        QVERIFY(bytes.contains('\n'));
        QVERIFY(bytes.indexOf("\"alpha\"") < bytes.indexOf("\"zeta\""));
        QCOMPARE(JsonCoding::decode(bytes)->toObject().value(QStringLiteral("zeta")).toInt(), 49);
        // No neighbour with a suffix after the full name may stay behind, such as a temporary file
        // used while writing.
        QVERIFY(QDir(AppPaths::root()).entryList({QStringLiteral("sample.json.*")}, QDir::Files).isEmpty());
    }

    // Latest writes of one key replace the one still waiting, in its place in the order; one that
    // already runs is not replaced, and other jobs keep their order around them.
    void latestWritesReplaceTheOneWaiting()
    {
        // The jobs refer to these locals, so the queue must be drained before the function
        // returns. The list is read only after that, when no job is appending to it any more.
        QStringList ran;
        QSemaphore running;
        QSemaphore release;
        // This job reports that it has started and then blocks, which holds up the queue so that
        // the jobs submitted next really have to wait.
        storageQueue().submitLatest("chat", [&] {
            ran.append(QStringLiteral("chat 1"));
            running.release();
            release.acquire();
        });
        running.acquire();  // the first write of the chat is under way
        for (int i = 2; i <= 5; ++i)
            storageQueue().submitLatest("chat", [&ran, i] { ran.append(QStringLiteral("chat %1").arg(i)); });
        storageQueue().submit([&] { ran.append(QStringLiteral("index")); });
        storageQueue().submitLatest("other", [&] { ran.append(QStringLiteral("other")); });
        // "chat 5" is still waiting ahead of "index", and "chat 6" takes over its place. So it
        // runs second although it was submitted last, and chats 2 to 5 never run.
        storageQueue().submitLatest("chat", [&] { ran.append(QStringLiteral("chat 6")); });
        release.release();
        QVERIFY(storageQueue().drain());
        QCOMPARE(ran, (QStringList{"chat 1", "chat 6", "index", "other"}));
    }

    // JSON has no way to write NaN or infinity, so null stands in for them and the file stays
    // readable.
    void nonFiniteNumbersAreWrittenAsNull()
    {
        const QString path = AppPaths::root() + QStringLiteral("/numbers.json");
        writeJSONAsync(QJsonObject{{QStringLiteral("x"), std::nan("")}, {QStringLiteral("y"), INFINITY}}, path);
        QVERIFY(storageQueue().drain());
        const auto decoded = JsonCoding::decode(readAll(path));
        QVERIFY(decoded);
        // A missing key would give an undefined value, for which isNull is false, so this also
        // shows that the key was written.
        QVERIFY(decoded->toObject().value(QStringLiteral("x")).isNull());
        QVERIFY(decoded->toObject().value(QStringLiteral("y")).isNull());
    }

    void writeRecreatesAMissingFolder()
    {
        const QString dir = AppPaths::subdirectory(QStringLiteral("scratch"));
        // With the folder gone before the write is queued, the writer has to create it again
        // itself.
        QVERIFY(QDir(dir).removeRecursively());
        writeJSONAsync(QJsonArray{1}, dir + QStringLiteral("/a.json"));
        QVERIFY(storageQueue().drain());
        QVERIFY(QFile::exists(dir + QStringLiteral("/a.json")));
    }

    void writeThenDeleteLeavesNothing()
    {
        const QUuid id = QUuid::createUuid();
        writeJSONAsync(QJsonObject{{QStringLiteral("id"), id.toString()}}, AppPaths::threadFile(id));
        // The deletion must take effect after the write queued before it; the other way round, the
        // write would bring the file back.
        deleteThreadFile(id);
        deleteThreadFile(QUuid::createUuid());  // never saved: nothing happens
        QVERIFY(storageQueue().drain());
        QVERIFY(!QFile::exists(AppPaths::threadFile(id)));
    }

    void datesHaveWholeSeconds_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<bool>("valid");
        QTest::newRow("whole seconds") << QStringLiteral("2026-03-01T09:05:07Z") << true;
        QTest::newRow("fractional") << QStringLiteral("2026-03-01T09:05:07.250Z") << false;
        QTest::newRow("offset") << QStringLiteral("2026-03-01T09:05:07+01:00") << false;
        QTest::newRow("no zone") << QStringLiteral("2026-03-01T09:05:07") << false;
        QTest::newRow("impossible day") << QStringLiteral("2026-02-30T09:05:07Z") << false;
        QTest::newRow("empty") << QString() << false;
    }
    void datesHaveWholeSeconds()
    {
        QFETCH(QString, text);
        QFETCH(bool, valid);
        const auto date = JsonCoding::decodeDate(text);
        QCOMPARE(date.has_value(), valid);
        // Accepted text must come back character for character, so there is a single written form
        // for each date.
        if (valid)
            QCOMPARE(JsonCoding::encodeDate(*date), text);
    }

    void dateRoundTripTruncatesToSeconds()
    {
        // The time is 123 ms past a whole second and is passed on as local time. Encoding must
        // convert it to UTC and drop the milliseconds, which leaves 1767225600000.
        const QDateTime now = QDateTime::fromMSecsSinceEpoch(1767225600123, QTimeZone::utc());
        const auto back = JsonCoding::decodeDate(JsonCoding::encodeDate(now.toLocalTime()));
        QVERIFY(back);
        QCOMPARE(back->toMSecsSinceEpoch(), 1767225600000);
    }

    // Last: the data folder is gone for good after it, until the next write.
    void aDataFolderRemovedWhileRunningComesBackPrivate()
    {
        // Under this mask a folder made in the usual way gets mode 755, readable by everyone. The
        // private permissions checked below must therefore come from the storage code and not from
        // the environment.
        const mode_t umaskBefore = ::umask(022);
        QVERIFY(QDir(AppPaths::root()).removeRecursively());
        const QUuid id = QUuid::createUuid();
        writeJSONAsync(QJsonObject{{QStringLiteral("id"), id.toString()}}, AppPaths::threadFile(id));
        QVERIFY(storageQueue().drain());
        ::umask(umaskBefore);
        QVERIFY(QFile::exists(AppPaths::threadFile(id)));
        // The first check asks that the owner has full access, the second that nobody else has
        // any.
        QCOMPARE(QFile::permissions(AppPaths::root()) & ownerOnly, ownerOnly);
        QCOMPARE(QFile::permissions(AppPaths::root()) & ~ownerOnly, QFile::Permissions());
    }
};

QTEST_GUILESS_MAIN(TestStorage)
#include "tst_storage.moc"
