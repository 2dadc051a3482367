#include "richcopy.h"
#include "richcopychecks.h"

#include <QGuiApplication>
#include <QProcess>
#include <QStandardPaths>
#include <QtTest>

namespace {

// Reads the clipboard the way another application does, while this process serves it.
QByteArray xclipRead(const QString &target)
{
    QProcess xclip;
    xclip.start(QStringLiteral("xclip"),
                {QStringLiteral("-selection"), QStringLiteral("clipboard"), QStringLiteral("-t"), target,
                 QStringLiteral("-o")});
    if (!xclip.waitForStarted(5000))
        return "xclip did not start";
    // Keep the event loop turning: this process owns the selection and answers xclip.
    QElapsedTimer timer;
    timer.start();
    while (xclip.state() != QProcess::NotRunning && timer.elapsed() < 20000)
        QTest::qWait(20);
    if (xclip.state() != QProcess::NotRunning) {
        xclip.kill();
        xclip.waitForFinished();
        return "xclip timed out";
    }
    return xclip.readAllStandardOutput();
}

}  // namespace

class TestRichCopyDesktop : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void initTestCase()
    {
        if (qEnvironmentVariableIsSet("VELNORA_XVFB_MISSING"))
            QSKIP("Xvfb is not installed (scripts/setup-deps installs it)");
        QVERIFY2(qEnvironmentVariableIsSet("DISPLAY"), "run through tests/support/with-xvfb");
        QCOMPARE(QGuiApplication::platformName(), QStringLiteral("xcb"));
        QVERIFY2(!QStandardPaths::findExecutable(QStringLiteral("xclip")).isEmpty(),
                 "xclip is not installed (scripts/setup-deps installs it)");
    }

    void anotherClientSeesAllThreeForms()
    {
        copyAsRichText(QStringLiteral("<draft title=\"Mail\">\n**Grüße** & [docs](https://example.com/d) "
                                      "[run](javascript:alert(1)) <img src=x onerror=alert(1)>\n</draft>"));

        const QList<QByteArray> targets = xclipRead(QStringLiteral("TARGETS")).split('\n');
        for (const QByteArray &target : {QByteArray("text/html"), QByteArray("text/rtf"), QByteArray("text/plain")})
            QVERIFY2(targets.contains(target), target + " missing from " + targets.join(' '));

        const QString html = QString::fromUtf8(xclipRead(QStringLiteral("text/html")));
        QVERIFY2(html.startsWith(
                     QStringLiteral("<p><strong>Grüße</strong> &amp; <a href=\"https://example.com/d\">docs</a>")),
                 qPrintable(html));
        QVERIFY(!html.contains(QStringLiteral("javascript"), Qt::CaseInsensitive));
        QVERIFY(!html.contains(QStringLiteral("<img")));
        QVERIFY(!html.contains(QStringLiteral("draft")));
        QString offending;
        QVERIFY2(RichCopyChecks::onlyKnownTags(html, &offending), qPrintable(offending));

        const QByteArray rtf = xclipRead(QStringLiteral("text/rtf"));
        const QString problem = RichCopyChecks::rtfStructureProblem(rtf);
        QVERIFY2(problem.isEmpty(), qPrintable(problem));
        QString error;
        const QString rtfText = RichCopyChecks::unrtfText(rtf, &error);
        QVERIFY2(!rtfText.isNull(), qPrintable(error));
        QVERIFY2(rtfText.contains(QStringLiteral("Grüße")), qPrintable(rtfText));
        QVERIFY(rtfText.contains(QStringLiteral("docs")));

        const QString plain = QString::fromUtf8(xclipRead(QStringLiteral("text/plain")));
        QVERIFY2(plain.startsWith(QStringLiteral("Grüße & docs run)")), qPrintable(plain));
        QVERIFY(!plain.contains(QStringLiteral("<draft")));
    }
};

QTEST_MAIN(TestRichCopyDesktop)
#include "tst_richcopy_desktop.moc"
