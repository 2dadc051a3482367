/*
 * Checks that registerBundledFont returns the family name once the font is registered, and an
 * empty string with a critical log message when the file is missing or cannot be loaded.
 */
#include "bundledfont.h"

#include <QFontDatabase>
#include <QGuiApplication>
#include <QTemporaryDir>
#include <QTest>

class TestBundledFont : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void registersTheCompiledInFont()
    {
        QCOMPARE(registerBundledFont(), QStringLiteral("Instrument Serif"));
        QVERIFY(QFontDatabase::families().contains(QStringLiteral("Instrument Serif")));
    }

    void aMissingFileIsLoggedOnce()
    {
        QTemporaryDir empty;
        // The expectation must be set before the call; Qt Test fails the test if the message never
        // comes.
        QTest::ignoreMessage(QtCriticalMsg, "Bundled font InstrumentSerif-Regular.ttf not found");
        QCOMPARE(registerBundledFont(empty.path()), QString());
    }

    void aFileThatIsNoFontIsLoggedOnce()
    {
        QTemporaryDir folder;
        QFile file(folder.filePath(QStringLiteral("InstrumentSerif-Regular.ttf")));
        QVERIFY(file.open(QIODevice::WriteOnly));
        // The file exists and can be read, so the failure comes from loading the font and not from
        // finding it.
        file.write("not a font");
        file.close();
        QTest::ignoreMessage(QtCriticalMsg,
                             "Failed to register font InstrumentSerif-Regular: the file is not a font Qt can load");
        QCOMPARE(registerBundledFont(folder.path()), QString());
    }
};

QTEST_MAIN(TestBundledFont)
#include "tst_bundledfont.moc"
