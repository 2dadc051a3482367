/*
 * Checks two lookups by table, from a window's class to its paste keys and from a clipboard target
 * to whether it is text or kept, and then turns a snapshot back into mime data. All input is
 * literal and neither a window nor a clipboard is touched, so a main without a GUI is enough.
 */
#include "clipboardsnapshot.h"
#include "pastekeys.h"

#include <QMimeData>
#include <QTest>

#include <memory>

// addColumn() and QFETCH carry the chord as a meta type; the macro has to stand at global scope,
// ahead of its first use.
Q_DECLARE_METATYPE(PasteKeys::Chord)

// Which keys paste into a window, by its class, and which formats of a clipboard are kept to put back.
class TestPasteKeys : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void keysFollowTheWindowClass_data()
    {
        QTest::addColumn<QString>("instance");
        QTest::addColumn<QString>("className");
        QTest::addColumn<PasteKeys::Chord>("chord");
        QTest::addColumn<bool>("terminal");
        QTest::addColumn<bool>("primary");
        QTest::newRow("a text editor") << "mousepad"
                                       << "Mousepad" << PasteKeys::Chord::CtrlV << false << false;
        // With nothing to go by, the ordinary Ctrl+V is the fallback.
        QTest::newRow("a window without a class") << ""
                                                  << "" << PasteKeys::Chord::CtrlV << false << false;
        // Shift+Insert goes with PRIMARY in this table; the terminals that take Ctrl+Shift+V paste
        // the clipboard, so their last column is false.
        QTest::newRow("xterm pastes PRIMARY") << "xterm"
                                              << "XTerm" << PasteKeys::Chord::ShiftInsert << true << true;
        QTest::newRow("urxvt") << "urxvt"
                               << "URxvt" << PasteKeys::Chord::ShiftInsert << true << true;
        // Instance and class differ here, and the class is enough to recognise the terminal. The
        // kitty row is the reverse: its class is unknown and the instance decides.
        QTest::newRow("GNOME Terminal by its class")
            << "gnome-terminal-server"
            << "Gnome-terminal" << PasteKeys::Chord::CtrlShiftV << true << false;
        QTest::newRow("Konsole") << "konsole"
                                 << "konsole" << PasteKeys::Chord::CtrlShiftV << true << false;
        QTest::newRow("kitty by its instance") << "kitty"
                                               << "Kitty-custom" << PasteKeys::Chord::CtrlShiftV << true << false;
        // Guards against matching by prefix, which would take "xtermish" for xterm.
        QTest::newRow("a name that only starts like one") << "xtermish"
                                                          << "Xtermish" << PasteKeys::Chord::CtrlV << false << false;
    }

    void keysFollowTheWindowClass()
    {
        QFETCH(QString, instance);
        QFETCH(QString, className);
        QFETCH(PasteKeys::Chord, chord);
        QFETCH(bool, terminal);
        QFETCH(bool, primary);
        const PasteKeys keys = PasteKeys::forWindowClass(instance, className);
        QCOMPARE(keys.chord, chord);
        QCOMPARE(keys.isTerminal, terminal);
        QCOMPARE(keys.pastesPrimary, primary);
    }

    void formatsWorthKeeping_data()
    {
        // Text and kept exclude each other: a snapshot holds its text in a field of its own, apart
        // from the other formats. A target with both false is dropped.
        QTest::addColumn<QByteArray>("target");
        QTest::addColumn<bool>("text");
        QTest::addColumn<bool>("kept");
        QTest::newRow("UTF8_STRING") << QByteArray("UTF8_STRING") << true << false;
        QTest::newRow("text/plain;charset=utf-8") << QByteArray("text/plain;charset=utf-8") << true << false;
        QTest::newRow("an image") << QByteArray("image/png") << false << true;
        QTest::newRow("rich text") << QByteArray("text/html") << false << true;
        QTest::newRow("copied files") << QByteArray("x-special/gnome-copied-files") << false << true;
        // This and the next two are targets of the X11 selection protocol, not formats of the
        // content, so there is nothing in them to put back.
        QTest::newRow("TARGETS") << QByteArray("TARGETS") << false << false;
        QTest::newRow("SAVE_TARGETS") << QByteArray("SAVE_TARGETS") << false << false;
        QTest::newRow("TIMESTAMP") << QByteArray("TIMESTAMP") << false << false;
        // A slash alone does not make a format: the part after it must not be empty.
        QTest::newRow("a bare slash") << QByteArray("image/") << false << false;
    }

    void formatsWorthKeeping()
    {
        QFETCH(QByteArray, target);
        QFETCH(bool, text);
        QFETCH(bool, kept);
        QCOMPARE(ClipboardSnapshot::isTextTarget(target), text);
        QCOMPARE(ClipboardSnapshot::keepsTarget(target), kept);
    }

    void aSnapshotGoesBackWithEveryFormat()
    {
        // An empty snapshot gives null rather than an empty QMimeData, so callers have to check
        // before using it.
        QCOMPARE(ClipboardSnapshot{}.toMimeData(), nullptr);
        ClipboardSnapshot snapshot;
        snapshot.hadOwner = true;
        snapshot.text = QStringLiteral("Grüße");
        // The length is given because these are raw bytes: 0x89, the three letters, CR and LF make
        // 6. The first is not valid UTF-8, so a detour through QString would change it.
        snapshot.formats = {{QStringLiteral("image/png"), QByteArray("\x89PNG\r\n", 6)},
                            {QStringLiteral("text/html"), QByteArray("<b>Grüße</b>")}};
        // The caller owns the returned object.
        const std::unique_ptr<QMimeData> data(snapshot.toMimeData());
        QVERIFY(data);
        QCOMPARE(data->text(), QStringLiteral("Grüße"));
        QCOMPARE(data->data(QStringLiteral("image/png")), QByteArray("\x89PNG\r\n", 6));
        QCOMPARE(data->data(QStringLiteral("text/html")), QByteArray("<b>Grüße</b>"));
        // An image alone stays an image alone.
        snapshot.text.reset();
        // Drops text/html, the last entry, and leaves the image.
        snapshot.formats.removeLast();
        const std::unique_ptr<QMimeData> image(snapshot.toMimeData());
        QVERIFY(!image->hasText());
        // The exact list matters: an empty text entry beside the image would offer text that was
        // never there.
        QCOMPARE(image->formats(), QStringList{QStringLiteral("image/png")});
    }
};

QTEST_GUILESS_MAIN(TestPasteKeys)
#include "tst_pastekeys.moc"
