/*
 * Checks how installed memory is worked out from a directory of memory blocks, laid out as Linux
 * has it in sysfs, and a file like /proc/meminfo. Each data row builds both in a temporary
 * directory, passes their paths to InstalledMemory::bytes() and compares the result in GiB. The
 * last test reads the real machine and fixes the rounding.
 */
#include "installedmemory.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <QtTest>

namespace {

void write(const QString &path, const QByteArray &bytes)
{
    QDir().mkpath(QFileInfo(path).absolutePath());
    QFile file(path);
    QVERIFY(file.open(QIODevice::WriteOnly));
    file.write(bytes);
}

}  // namespace

class TestInstalledMemory : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void countsWhatIsInstalled_data()
    {
        QTest::addColumn<QByteArray>("blockSize");  // empty: no block listing
        QTest::addColumn<QList<QByteArray>>("blocks");  // each block's "online", "-" for none
        QTest::addColumn<QByteArray>("meminfo");
        QTest::addColumn<qint64>("gib");
        const QByteArray machine16 = "MemTotal:       16262176 kB\nMemFree:         1024 kB\n";
        // The block size is hexadecimal: 0x8000000 is 128 MiB, and 128 such blocks make 16 GiB.
        // MemTotal alone is only about 15.5 GiB.
        QList<QByteArray> sixteen(128, "1");
        QTest::newRow("online blocks: a 16 GB machine is 16")
            << QByteArray("8000000\n") << sixteen << machine16 << qint64(16);
        // Block 3 is offline and block 4 has no "online" file, so 127 blocks count: 15.875 GiB,
        // shown as 15.
        QList<QByteArray> someOffline = sixteen;
        someOffline[3] = "0";
        someOffline[4] = "-";
        QTest::newRow("an offline block is not counted; a block that cannot go offline is")
            << QByteArray("8000000") << someOffline << machine16 << qint64(15);
        QTest::newRow("no block listing: the total rounded up")
            << QByteArray() << QList<QByteArray>{} << machine16 << qint64(16);
        QTest::newRow("exactly 8 GiB stays 8")
            << QByteArray() << QList<QByteArray>{} << QByteArray("MemTotal: 8388608 kB\n") << qint64(8);
        // "zz" is no hexadecimal number, so the blocks are ignored and 7900000 kB, about 7.53 GiB,
        // is rounded up to 8.
        QTest::newRow("a bad block size falls back")
            << QByteArray("zz") << sixteen << QByteArray("MemTotal: 7900000 kB\n") << qint64(8);
        QTest::newRow("nothing readable") << QByteArray() << QList<QByteArray>{} << QByteArray("garbage") << qint64(0);
    }
    void countsWhatIsInstalled()
    {
        QFETCH(QByteArray, blockSize);
        QFETCH(QList<QByteArray>, blocks);
        QFETCH(QByteArray, meminfo);
        QFETCH(qint64, gib);
        QTemporaryDir dir;
        const QString root = dir.path() + QStringLiteral("/memory");
        QDir().mkpath(root);
        if (!blockSize.isEmpty())
            write(root + QStringLiteral("/block_size_bytes"), blockSize);
        for (qsizetype i = 0; i < blocks.size(); ++i) {
            const QString block = root + QStringLiteral("/memory%1").arg(i);
            QDir().mkpath(block);
            if (blocks.at(i) != "-")
                write(block + QStringLiteral("/online"), blocks.at(i) + '\n');
        }
        // A neighbour of the blocks that is not one itself and must not be counted.
        QDir().mkpath(root + QStringLiteral("/power"));
        write(dir.path() + QStringLiteral("/meminfo"), meminfo);
        const qint64 bytes = InstalledMemory::bytes(root, dir.path() + QStringLiteral("/meminfo"));
        QCOMPARE(InstalledMemory::gib(bytes), gib);
    }

    void thisMachineHasSome()
    {
        QVERIFY(InstalledMemory::gib(InstalledMemory::bytes()) > 0);
        // 17179869184 is 16 * 2^30, and one byte less gives 15: gib() rounds down, so the rounding
        // up of MemTotal has to happen in bytes().
        QCOMPARE(InstalledMemory::gib(17179869184), qint64(16));
        QCOMPARE(InstalledMemory::gib(17179869183), qint64(15));
    }
};

QTEST_GUILESS_MAIN(TestInstalledMemory)
#include "tst_installedmemory.moc"
