/*
 * Checks the sentences that ServiceError shows for HTTP statuses. An error built from a status
 * must return that status unchanged and give the same sentence through errorDescription and, as
 * UTF-8, through what. The data function pairs statuses with specific, shared or generic texts.
 */
#include "serviceerror.h"

#include <QtTest>

class TestServiceError : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void description_data()
    {
        QTest::addColumn<qint64>("status");
        QTest::addColumn<QString>("text");
        const QString generic = QStringLiteral("API error (HTTP %1). Check your settings or try again.");
        const QString unavailable
            = QStringLiteral("The AI service is temporarily unavailable (HTTP %1). Try again shortly.");
        QTest::newRow("401") << qint64(401)
                             << QStringLiteral("Invalid API key. Open Settings \u2192 AI and check your key.");
        QTest::newRow("403") << qint64(403)
                             << QStringLiteral("Access denied. Your API key may not have permission for this model.");
        QTest::newRow("429") << qint64(429) << QStringLiteral("Rate limit reached. Wait a moment and try again.");
        for (qint64 s : {500, 502, 503})
            QTest::newRow(qPrintable(QString::number(s))) << s << unavailable.arg(s);
        // 501 and 504 get the generic text although their neighbours do not, so "unavailable"
        // covers chosen codes and not all of 5xx. The values 0 and 1000000 show that numbers which
        // are no HTTP status are accepted too.
        for (qint64 s : {0, 400, 404, 499, 501, 504, 1000000})
            QTest::newRow(qPrintable(QString::number(s))) << s << generic.arg(s);
    }
    void description()
    {
        QFETCH(qint64, status);
        QFETCH(QString, text);
        const ServiceError error = ServiceError::badResponse(status);
        QCOMPARE(error.status(), status);
        QCOMPARE(error.errorDescription(), text);
        QCOMPARE(QString::fromUtf8(error.what()), text);
    }
};

QTEST_GUILESS_MAIN(TestServiceError)
#include "tst_serviceerror.moc"
