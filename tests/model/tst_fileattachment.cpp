/*
 * Feeds real files from a temporary folder to FileAttachment and compares what comes back with the
 * expected attachment or refusal. Free helpers make the content, encoded images and PDFs; the
 * write method stores bytes on disk and returns the path that a test loads. A load ends here in
 * one of three ways: an attachment, no attachment with a refusal text for the user, or no
 * attachment and no text. The tests share one folder, and some data functions already write into
 * it while building their rows, so it must exist before they run.
 */
#include "fileattachment.h"

#include <QBuffer>
#include <QCoroTask>
#include <QFile>
#include <QImage>
#include <QImageReader>
#include <QPageSize>
#include <QPainter>
#include <QPdfWriter>
#include <QTemporaryDir>
#include <QtTest>

namespace {

// A gradient, so encoded files are a few KB and line-wrapping encoders would show.
QImage sampleImage()
{
    // The conversion test brings its decoded PNG back to this same format before comparing,
    // because QImage equality needs equal formats.
    QImage image(64, 48, QImage::Format_RGB32);
    // Red and green stay within a byte without wrapping, up to 63 * 4 = 252 and 47 * 5 = 235. Blue
    // does wrap: the last pixel gets 63 * 47 = 2961, and 2961 % 256 = 145.
    for (int y = 0; y < image.height(); ++y)
        for (int x = 0; x < image.width(); ++x)
            image.setPixel(x, y, qRgb(x * 4, y * 5, (x * y) % 256));
    return image;
}

// Encodes the sample image in memory. If Qt has no writer for the format, qFatal ends the whole
// run instead of failing one row, since the rows built from these bytes would be meaningless.
QByteArray encodedImage(const char *format)
{
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    if (!sampleImage().save(&buffer, format))
        qFatal("cannot write %s", format);
    return bytes;
}

// The smallest GIF there is; Qt can read GIF but not write it.
const QByteArray tinyGif = QByteArray::fromBase64("R0lGODlhAQABAIAAAP///wAAACH5BAEAAAAALAAAAAABAAEAAAICRAEAOw==");

// Serves two tests: converted images must start with these bytes, and the oversized PNG begins
// with them.
const QByteArray pngSignature("\x89PNG\r\n\x1a\n", 8);

// One page per entry; an empty entry leaves its page without any drawing.
void writePdf(const QString &path, const QStringList &pages, bool drawShapesOnly = false)
{
    QPdfWriter writer(path);
    // Declared after the writer, so it is destroyed first. That ends the painting and completes
    // the document before the function returns and a test opens the file.
    QPainter painter(&writer);
    painter.setFont(QFont(QStringLiteral("DejaVu Sans"), 14));
    for (int i = 0; i < pages.size(); ++i) {
        // The writer starts with a page already open, so breaks come only before the later
        // entries: three entries give three pages.
        if (i > 0)
            writer.newPage();
        // With shapes requested the strings are ignored, and the list only sets the number of
        // pages.
        if (drawShapesOnly)
            painter.fillRect(QRect(500, 500, 3000, 2000), Qt::darkBlue);
        else if (!pages[i].isEmpty())
            painter.drawText(QPointF(600, 1200), pages[i]);
    }
}

// Gives a null string when the attachment holds no image, so the caller's comparison fails instead
// of the process crashing.
QString base64Of(const FileAttachment &attachment)
{
    return attachment.image() ? attachment.image()->base64 : QString();
}

}  // namespace

// The temporary folder is a member, so files written by data functions are still there when their
// rows run, and it is removed together with the test object.
class TestFileAttachment : public QObject {
    Q_OBJECT

    QTemporaryDir dir;

    // Creates or replaces a file in the shared folder and returns its full path. A name used twice
    // loses its earlier content, so files that are needed at the same time must have different
    // names.
    QString write(const QString &name, const QByteArray &bytes, qint64 sparseSize = 0)
    {
        const QString path = dir.filePath(name);
        QFile file(path);
        if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate))
            qFatal("cannot write %s", qPrintable(path));
        file.write(bytes);
        // This sets the final length and does not add to it; the bytes written above stay at the
        // start. It lets a test make a file one byte over a 100 MB limit without holding such a
        // buffer in memory.
        if (sparseSize > 0)
            file.resize(sparseSize);
        // The file object is destroyed on return, which flushes and closes it, so the caller loads
        // the complete content.
        return path;
    }

private Q_SLOTS:
    // Qt Test runs this before the other slots and their data functions, and goes no further if it
    // fails, so nothing is written into a folder that could not be made.
    void initTestCase()
    {
        QVERIFY(dir.isValid());
    }

    // The rows fix three rules: letter case does not matter, four formats have their own type, and
    // the rest, even an empty extension, falls back to image/png. TIFF and BMP land there as well,
    // which agrees with load turning them into PNG.
    void mimeTypeByExtension_data()
    {
        QTest::addColumn<QString>("extension");
        QTest::addColumn<QString>("mime");
        QTest::newRow("jpg") << "jpg"
                             << "image/jpeg";
        QTest::newRow("JPEG upper case") << "JPEG"
                                         << "image/jpeg";
        QTest::newRow("png") << "png"
                             << "image/png";
        QTest::newRow("gif") << "gif"
                             << "image/gif";
        QTest::newRow("WebP mixed case") << "WebP"
                                         << "image/webp";
        QTest::newRow("heic") << "heic"
                              << "image/heic";
        QTest::newRow("tiff") << "tiff"
                              << "image/png";
        QTest::newRow("bmp") << "bmp"
                             << "image/png";
        QTest::newRow("unknown") << "svg"
                                 << "image/png";
        QTest::newRow("none") << ""
                              << "image/png";
    }
    void mimeTypeByExtension()
    {
        QFETCH(QString, extension);
        QFETCH(QString, mime);
        QCOMPARE(FileAttachment::mimeType(extension), mime);
    }

    // Formats whose file content must reach the attachment unchanged, byte for byte. Encoding a
    // JPEG again, for instance, would alter it and break the comparison with the original bytes.
    void imagesKeepTheirBytes_data()
    {
        QTest::addColumn<QString>("name");
        QTest::addColumn<QByteArray>("bytes");
        QTest::addColumn<QString>("mime");
        QTest::newRow("png") << "photo.png" << encodedImage("PNG") << "image/png";
        QTest::newRow("jpg upper case") << "Photo.JPG" << encodedImage("JPG") << "image/jpeg";
        QTest::newRow("jpeg") << "shot.jpeg" << encodedImage("JPG") << "image/jpeg";
        QTest::newRow("webp") << "pic.webp" << encodedImage("WEBP") << "image/webp";
        QTest::newRow("gif") << "dot.gif" << tinyGif << "image/gif";
    }
    void imagesKeepTheirBytes()
    {
        QFETCH(QString, name);
        QFETCH(QByteArray, bytes);
        QFETCH(QString, mime);
        // Filled beforehand so that the check below shows load clearing the caller's string on
        // success; if load left it alone, it would still read "stale".
        QString refusal = QStringLiteral("stale");
        const auto attachment = FileAttachment::load(write(name, bytes), &refusal);
        QVERIFY(attachment);
        QVERIFY(refusal.isEmpty());
        QCOMPARE(attachment->filename, name);
        QVERIFY(attachment->isImage());
        QCOMPARE(attachment->image()->mimeType, mime);
        // Standard, padded Base64 in one line.
        const QString base64 = base64Of(*attachment);
        QCOMPARE(base64, QString::fromLatin1(bytes.toBase64()));
        QVERIFY(!base64.contains(QLatin1Char('\n')) && !base64.contains(QLatin1Char('\r')));
    }

    void tiffAndBmpBecomePng_data()
    {
        QTest::addColumn<QString>("name");
        QTest::addColumn<QByteArray>("bytes");
        QTest::newRow("tiff") << "scan.tiff" << encodedImage("TIFF");
        QTest::newRow("bmp") << "icon.bmp" << encodedImage("BMP");
        QTest::newRow("TIFF upper case") << "SCAN.TIFF" << encodedImage("TIFF");
    }
    void tiffAndBmpBecomePng()
    {
        QFETCH(QString, name);
        QFETCH(QByteArray, bytes);
        const auto attachment = FileAttachment::load(write(name, bytes));
        QVERIFY(attachment);
        QCOMPARE(attachment->filename, name);
        QCOMPARE(attachment->image()->mimeType, QStringLiteral("image/png"));
        const QString base64 = base64Of(*attachment);
        // Encoders that wrap Base64 in the MIME manner break after 76 characters, so the newline
        // check that follows proves something only for longer text.
        QVERIFY(base64.size() > 76);
        QVERIFY(!base64.contains(QLatin1Char('\n')));
        const QByteArray png = QByteArray::fromBase64(base64.toLatin1());
        QVERIFY(png.startsWith(pngSignature));
        QImage decoded;
        QVERIFY(decoded.loadFromData(png, "PNG"));
        // Pixels are compared, not bytes. The PNG reader may pick another pixel format, hence the
        // conversion; PNG is lossless, so the images must then be identical.
        QCOMPARE(decoded.convertToFormat(QImage::Format_RGB32), sampleImage());
    }

    void textFiles_data()
    {
        QTest::addColumn<QString>("name");
        QTest::addColumn<QByteArray>("bytes");
        QTest::addColumn<QString>("text");
        // The literal is split before the "e" because that is a hex digit: unsplit, the escape
        // would run on as \x9fe, which does not fit in a char.
        QTest::newRow("utf-8") << "notes.txt"
                               << QByteArray("Gr\xc3\xbc\xc3\x9f"
                                             "e \xe2\x80\x94 \xe2\x9c\x93\nline 2\n")
                               << QString::fromUtf8("Grüße — ✓\nline 2\n");
        // In UTF-8 the byte e9 opens a three-byte sequence, which the space after it cannot
        // continue. The bytes are therefore not valid UTF-8, and the expected text comes from
        // reading them as Latin-1.
        QTest::newRow("latin-1") << "legacy.txt" << QByteArray("caf\xe9 M\xfcller") << QString::fromUtf8("café Müller");
        QTest::newRow("no extension") << "README" << QByteArray("just words\n") << "just words\n";
        QTest::newRow("source code") << "main.cpp" << QByteArray("int main() { return 0; }\n")
                                     << "int main() { return 0; }\n";
        QTest::newRow("csv") << "table.CSV" << QByteArray("a,b\n1,2\n") << "a,b\n1,2\n";
        // An empty file is accepted as a text attachment with empty text; it is neither refused
        // nor dropped.
        QTest::newRow("empty") << "empty.txt" << QByteArray() << "";
    }
    void textFiles()
    {
        QFETCH(QString, name);
        QFETCH(QByteArray, bytes);
        QFETCH(QString, text);
        QString refusal;
        const auto attachment = FileAttachment::load(write(name, bytes), &refusal);
        QVERIFY(attachment);
        QVERIFY(refusal.isEmpty());
        QCOMPARE(attachment->filename, name);
        QVERIFY(attachment->text());
        QCOMPARE(attachment->text()->text, text);
    }

    void pdfPagesAreTrimmedAndJoined()
    {
        const QString path = dir.filePath(QStringLiteral("Report.PDF"));
        // The middle page holds only spaces. It must vanish after trimming and not be joined as an
        // empty part, which would give "page1\n\n\n\npage3". The upper-case extension checks that
        // load still takes the file for a PDF.
        writePdf(path, {QStringLiteral("page1"), QStringLiteral("   "), QStringLiteral("page3")});
        QCOMPARE(FileAttachment::pdfText(path), std::optional<QString>(QStringLiteral("page1\n\npage3")));
        const auto attachment = FileAttachment::load(path);
        QVERIFY(attachment);
        QCOMPARE(attachment->filename, QStringLiteral("Report.PDF"));
        QVERIFY(attachment->text());
        QCOMPARE(attachment->text()->text, QStringLiteral("page1\n\npage3"));
    }

    void pdfTextKeepsNonAsciiCharacters()
    {
        const QString path = dir.filePath(QStringLiteral("letter.pdf"));
        writePdf(path, {QString::fromUtf8("Grüße aus Köln")});
        const auto attachment = FileAttachment::load(path);
        QVERIFY(attachment);
        QCOMPARE(attachment->text()->text, QString::fromUtf8("Grüße aus Köln"));
    }

    // Failures with nothing worth telling the user: no attachment and no refusal.
    void nothingWithoutReason_data()
    {
        QTest::addColumn<QString>("path");
        const QString blank = dir.filePath(QStringLiteral("scanned.pdf"));
        // Two empty entries give two pages, each with a filled rectangle and no characters, much
        // like a scanned document.
        writePdf(blank, {QString(), QString()}, true);
        QTest::newRow("pdf without text") << blank;
        QTest::newRow("not really a pdf") << write(QStringLiteral("broken.pdf"), "this is not a PDF");
        QTest::newRow("missing file") << dir.filePath(QStringLiteral("missing.txt"));
        // The folder carries a .txt ending, so its name alone looks like an acceptable text file.
        QDir(dir.path()).mkpath(QStringLiteral("folder.txt"));
        QTest::newRow("folder") << dir.filePath(QStringLiteral("folder.txt"));
    }
    void nothingWithoutReason()
    {
        QFETCH(QString, path);
        // The old text must be gone afterwards even though load has no reason to report; otherwise
        // a caller could show a message left over from another file.
        QString refusal = QStringLiteral("stale");
        QVERIFY(!FileAttachment::load(path, &refusal));
        QCOMPARE(refusal, QString());
        // For a PDF without text and for a file that is no PDF, pdfText returns no value, as
        // opposed to an empty string.
        if (path.endsWith(QLatin1String(".pdf")))
            QVERIFY(!FileAttachment::pdfText(path));
    }

    void pdfReaderComplaintsGoToTheLog()
    {
        // Not to stderr: they arrive as debug lines of the api category.
        QLoggingCategory::setFilterRules(QStringLiteral("com.velnora.api.debug=true"));
        // This both silences the message and demands it: Qt Test fails the test if no matching
        // message arrives. It must be set before the load, with the debug output of the category
        // already switched on.
        QTest::ignoreMessage(QtDebugMsg, QRegularExpression(QStringLiteral("^PDF reader: .*PDF")));
        QVERIFY(!FileAttachment::load(write(QStringLiteral("junk.pdf"), "no header, no trailer")));
        // Filter rules apply to the whole process, so the override is taken back for the tests
        // that follow.
        QLoggingCategory::setFilterRules(QString());
    }

    void unreadableFileGivesNothing()
    {
        const QString path = write(QStringLiteral("secret.txt"), "hidden");
        QFile::setPermissions(path, QFileDevice::Permissions());
        QFile probe(path);
        // A user such as root can open the file despite its empty permission bits. The situation
        // cannot be produced then, so the test is skipped and not failed.
        if (probe.open(QIODevice::ReadOnly))
            QSKIP("running with rights that read any file");
        QString refusal;
        QVERIFY(!FileAttachment::load(path, &refusal));
        QVERIFY(refusal.isEmpty());
    }

    // Messages are compared whole, curly quotes included, so a change of wording in the code under
    // test needs the same change here. The rows about size use files exactly one byte over their
    // limit.
    void refusals_data()
    {
        QTest::addColumn<QString>("path");
        QTest::addColumn<QString>("refusal");
        // The explicit length keeps the zero byte and what follows it. Without it the array would
        // end after "ELF", which is plain text and would be accepted.
        QTest::newRow("binary") << write(QStringLiteral("tool.dat"), QByteArray("ELF\0\x01\x02", 6))
                                << QString::fromUtf8("“tool.dat” is not a text file, so it can’t be attached.");
        QTest::newRow("binary without extension")
            << write(QStringLiteral("blob"), QByteArray("a\0b", 3))
            << QString::fromUtf8("“blob” is not a text file, so it can’t be attached.");
        // The part added by the resize reads as zero bytes, so this file is also binary. The
        // expected message shows that the size is judged before the content.
        QTest::newRow("text too large") << write(QStringLiteral("log.txt"), "x", FileAttachment::maxTextBytes + 1)
                                        << QString::fromUtf8(
                                               "“log.txt” is too large to attach: text files can be up to 2 MB.");
        QTest::newRow("image too large") << write(QStringLiteral("poster.png"), pngSignature,
                                                  FileAttachment::maxImageBytes + 1)
                                         << QString::fromUtf8(
                                                "“poster.png” is too large to attach: images can be up to 20 MB.");
        QTest::newRow("pdf too large") << write(QStringLiteral("manual.pdf"), "%PDF-1.4\n",
                                                FileAttachment::maxPdfFileBytes + 1)
                                       << QString::fromUtf8(
                                              "“manual.pdf” is too large to attach: PDF files can be up to 100 MB.");
        // Both formats have to be converted, so when the content cannot be decoded there is no PNG
        // to attach, and the user is told how to get further.
        for (const QString &name : {QStringLiteral("broken.tiff"), QStringLiteral("broken.bmp")}) {
            QTest::addRow("%s that cannot be converted", qPrintable(name))
                << write(name, "II*\0garbage")
                << QString::fromUtf8("“%1” can’t be attached: the image could not be read. Save it as JPEG or PNG "
                                     "and try again.")
                       .arg(name);
        }
        // Where Qt has a HEIC reader, the message about missing support is not the one to expect,
        // so the row is left out.
        if (!QImageReader::supportedImageFormats().contains("heic")) {
            // The literal is split because the "f" of "ftypheic" is a hex digit and would lengthen
            // \x18. The length, four escaped bytes plus eight letters, keeps the leading zeros
            // from ending the array.
            QTest::newRow("heic") << write(QStringLiteral("IMG_0001.HEIC"),
                                           QByteArray("\0\0\0\x18"
                                                      "ftypheic",
                                                      12))
                                  << QString::fromUtf8("“IMG_0001.HEIC” can’t be attached: HEIC images aren’t "
                                                       "supported. Save it as JPEG or PNG and try again.");
        }
    }
    void refusals()
    {
        QFETCH(QString, path);
        QFETCH(QString, refusal);
        QString reason;
        QVERIFY(!FileAttachment::load(path, &reason));
        QCOMPARE(reason, refusal);
        QVERIFY(!FileAttachment::load(path));  // the reason is optional
    }

    void limitsAreInclusive()
    {
        // The counterpart of the refusal row for maxTextBytes + 1: a file of exactly the limit is
        // still accepted.
        const QString path = write(QStringLiteral("exact.txt"), QByteArray(FileAttachment::maxTextBytes, 'a'));
        const auto attachment = FileAttachment::load(path);
        QVERIFY(attachment);
        // Each "a" is one byte and one QChar, so the byte limit and the text length can be
        // compared directly.
        QCOMPARE(attachment->text()->text.size(), FileAttachment::maxTextBytes);
    }

    void pdfWithTooMuchTextIsRefused()
    {
        // 50 large pages of about 50,000 characters each: over the 2 MB text limit.
        const QString path = dir.filePath(QStringLiteral("thesis.pdf"));
        {
            // The inner block destroys the painter and then the writer, so the PDF is complete
            // before load opens it.
            QPdfWriter writer(path);
            writer.setPageSize(QPageSize(QSizeF(1000, 1000), QPageSize::Millimeter));
            QPainter painter(&writer);
            QFont font(QStringLiteral("DejaVu Sans Mono"));
            font.setPixelSize(20);
            painter.setFont(font);
            // A line has 100 * 5 = 500 characters, a page 100 lines, and the document 50 pages:
            // 2,500,000 characters in all. The refusal is then about the extracted text and not
            // about the size of the PDF file.
            const QString line = QString(QStringLiteral("word ")).repeated(100);
            for (int page = 0; page < 50; ++page) {
                if (page > 0)
                    writer.newPage();
                for (int row = 0; row < 100; ++row)
                    painter.drawText(QPointF(100, 100 + row * 30), line);
            }
        }
        QString refusal;
        QVERIFY(!FileAttachment::load(path, &refusal));
        QCOMPARE(refusal, QString::fromUtf8("The text of “thesis.pdf” is too long to attach: it can be up to 2 MB."));
    }

    // The id stands for one load, not for the file: the same path with the same content gives two
    // different ids.
    void everyLoadHasItsOwnId()
    {
        const QString path = write(QStringLiteral("same.txt"), "same");
        const auto first = FileAttachment::load(path);
        const auto second = FileAttachment::load(path);
        QVERIFY(first && second);
        QVERIFY(!first->id.isNull());
        QVERIFY(first->id != second->id);
    }

    void loadsInTheBackground()
    {
        const QString text = write(QStringLiteral("bg.txt"), "from a worker");
        // The wait runs an event loop until the coroutine finishes. Attachment and refusal come
        // back together in one value, with no string of the caller's to fill.
        const FileAttachment::LoadResult loaded = QCoro::waitFor(FileAttachment::loadInBackground(text));
        QVERIFY(loaded.attachment);
        QCOMPARE(loaded.attachment->text()->text, QStringLiteral("from a worker"));
        QVERIFY(loaded.refusal.isEmpty());

        // With its length given, the array holds two zero bytes; as a plain literal it would be
        // empty, and an empty file is accepted as text.
        const QString binary = write(QStringLiteral("bg.bin"), QByteArray("\0\0", 2));
        const FileAttachment::LoadResult refused = QCoro::waitFor(FileAttachment::loadInBackground(binary));
        QVERIFY(!refused.attachment);
        QCOMPARE(refused.refusal, QString::fromUtf8("“bg.bin” is not a text file, so it can’t be attached."));
    }
};

// Drawing text with QPainter needs a GUI application object, which the guiless variant of this
// macro does not create.
QTEST_MAIN(TestFileAttachment)
#include "tst_fileattachment.moc"
