/*
 * Checks which files the attach picker accepts and what its coroutine task yields once the dialog
 * is confirmed or cancelled. Sample files are written into one temporary directory and either
 * passed to the static check or chosen in the live dialog. The dialog cases start the task first,
 * find the window it opened among the top-level widgets, close it by accept or reject, and only
 * then wait for the result; waiting earlier would block with nobody to answer the dialog.
 */
#include "fileattachmentpicker.h"

#include <QApplication>
#include <QCoroTask>
#include <QFile>
#include <QFileDialog>
#include <QTemporaryDir>
#include <QtTest>

namespace {

// The picker hands back a task and no pointer to its dialog, so the dialog is searched for by
// type. The visibility test passes over a dialog that is closed but not yet deleted, as an earlier
// case could leave one.
QFileDialog *openDialog()
{
    for (QWidget *widget : QApplication::topLevelWidgets()) {
        auto *dialog = qobject_cast<QFileDialog *>(widget);
        if (dialog && dialog->isVisible())
            return dialog;
    }
    return nullptr;
}

}  // namespace

// The attach button's open dialog, over files of the test's own.
class TestFileAttachmentPicker : public QObject {
    Q_OBJECT

    QTemporaryDir dir;

    // Returns the full path of a freshly written file; a second write under the same name replaces
    // the first. The QFile closes on return, so the bytes are flushed before the path is used.
    // Failure aborts the run, since nothing useful can be tested without the file.
    QString write(const QString &name, const QByteArray &bytes)
    {
        const QString path = dir.filePath(name);
        QFile file(path);
        if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate))
            qFatal("cannot write %s", qPrintable(path));
        file.write(bytes);
        return path;
    }

private Q_SLOTS:
    void initTestCase()
    {
        QVERIFY(dir.isValid());
    }

    void pickerAllowsTheAttachableKinds_data()
    {
        // The columns must exist before the first row. Each row writes its file while the table is
        // built, so the path is real by the time the check runs.
        QTest::addColumn<QString>("path");
        QTest::addColumn<bool>("allowed");
        QTest::newRow("plain text") << write(QStringLiteral("a.txt"), "x") << true;
        QTest::newRow("source code") << write(QStringLiteral("a.py"), "print(1)\n") << true;
        QTest::newRow("json") << write(QStringLiteral("a.json"), "{}") << true;
        QTest::newRow("xml") << write(QStringLiteral("a.xml"), "<a/>") << true;
        QTest::newRow("html") << write(QStringLiteral("a.html"), "<p>") << true;
        QTest::newRow("rtf") << write(QStringLiteral("a.rtf"), "{\\rtf1}") << true;
        QTest::newRow("csv") << write(QStringLiteral("a.csv"), "a,b") << true;
        QTest::newRow("pdf") << write(QStringLiteral("a.pdf"), "%PDF-1.4") << true;
        QTest::newRow("heic") << write(QStringLiteral("a.heic"), "x") << true;
        QTest::newRow("bmp") << write(QStringLiteral("a.bmp"), "x") << true;
        // With no extension only the contents can tell: this readable text passes, while the
        // "core" row below, with its zero bytes, does not.
        QTest::newRow("text without extension") << write(QStringLiteral("LICENSE"), "Permission is granted\n") << true;
        // The explicit length of 6 keeps the two trailing zero bytes; without it the array would
        // end at the first zero, after 4 bytes.
        QTest::newRow("zip") << write(QStringLiteral("a.zip"), QByteArray("PK\x03\x04\0\0", 6)) << false;
        // The literal is split after \x7f because E is a hex digit and would be read as part of
        // the escape. The length is 1 + 3 + 3 + 3 = 10 bytes.
        QTest::newRow("binary without extension") << write(QStringLiteral("core"),
                                                           QByteArray("\x7f"
                                                                      "ELF\x02\x01\x01\0\0\0",
                                                                      10))
                                                  << false;
        QTest::newRow("spreadsheet") << write(QStringLiteral("a.ods"), QByteArray("PK\x03\x04\0\0", 6)) << false;
    }
    void pickerAllowsTheAttachableKinds()
    {
        QFETCH(QString, path);
        QFETCH(bool, allowed);
        QCOMPARE(FileAttachmentPicker::isAllowed(path), allowed);
    }

    void pickerOffersOneFileOfTheAllowedKinds()
    {
        // A QCoro task runs at once up to its first suspension, so the dialog is already showing
        // when the next line looks for it.
        auto task = FileAttachmentPicker::pickFile(nullptr);
        QFileDialog *dialog = openDialog();
        QVERIFY(dialog);
        QCOMPARE(dialog->windowTitle(), QStringLiteral("Choose a file to attach"));
        QCOMPARE(dialog->labelText(QFileDialog::Accept), QStringLiteral("Attach"));
        QCOMPARE(dialog->fileMode(), QFileDialog::ExistingFile);
        QCOMPARE(dialog->acceptMode(), QFileDialog::AcceptOpen);
        QVERIFY(dialog->windowModality() != Qt::ApplicationModal);  // the rest of the app stays usable
        const QStringList filters = dialog->nameFilters();
        QCOMPARE(filters.size(), 1);
        // Requiring a space or closing bracket after the glob makes the match exact: "*.py" is not
        // satisfied by "*.pyw".
        for (const char *glob : {"*.txt", "*.cpp", "*.py", "*.json", "*.xml", "*.html", "*.rtf", "*.csv", "*.pdf",
                                 "*.jpg", "*.jpeg", "*.png", "*.heic", "*.webp", "*.gif", "*.tiff", "*.bmp"})
            QVERIFY2(filters.constFirst().contains(QLatin1String(glob) + QLatin1Char(' '))
                         || filters.constFirst().contains(QLatin1String(glob) + QLatin1Char(')')),
                     glob);
        QVERIFY(!filters.constFirst().contains(QLatin1String("*.zip")));

        // Cancelling is not an error.
        dialog->reject();
        // Runs an event loop until the task ends, which it can do now that the dialog is closed.
        const FileAttachment::LoadResult result = QCoro::waitFor(task);
        // Both parts are empty after a cancel, which lets a caller tell it from a refused file,
        // where the refusal has text.
        QVERIFY(!result.attachment);
        QVERIFY(result.refusal.isEmpty());
    }

    void pickedFileIsLoaded()
    {
        const QString path = write(QStringLiteral("picked.md"), "# Title\n");
        auto task = FileAttachmentPicker::pickFile(nullptr);
        QFileDialog *dialog = openDialog();
        QVERIFY(dialog);
        dialog->selectFile(path);
        // QFileDialog makes accept() protected while QDialog has it public; being virtual, the
        // call through the base still reaches the file dialog's own version.
        static_cast<QDialog *>(dialog)->accept();  // as the Attach button does
        const FileAttachment::LoadResult result = QCoro::waitFor(task);
        QVERIFY(result.attachment);
        QCOMPARE(result.attachment->filename, QStringLiteral("picked.md"));
        QCOMPARE(result.attachment->text()->text, QStringLiteral("# Title\n"));
    }

    void pickedFileOfAnotherKindIsRefused()
    {
        // A name typed into the dialog is not held to its filter.
        const QString path = write(QStringLiteral("bundle.zip"), QByteArray("PK\x03\x04\0\0", 6));
        auto task = FileAttachmentPicker::pickFile(nullptr);
        QFileDialog *dialog = openDialog();
        QVERIFY(dialog);
        dialog->selectFile(path);
        static_cast<QDialog *>(dialog)->accept();  // as the Attach button does
        const FileAttachment::LoadResult result = QCoro::waitFor(task);
        QVERIFY(!result.attachment);
        // The message names the file alone, without its directory.
        QCOMPARE(result.refusal, QString::fromUtf8("“bundle.zip” is not a kind of file that can be attached."));
    }
};

QTEST_MAIN(TestFileAttachmentPicker)
#include "tst_fileattachmentpicker.moc"
