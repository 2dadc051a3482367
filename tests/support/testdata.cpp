/*
 * Resolves names against the folder given in the environment and reads files whole, ending the
 * test binary when one cannot be opened.
 */
#include "testdata.h"

#include <QFile>
#include <QtTest>

namespace TestData {

QString path(const QString &relative)
{
    return qEnvironmentVariable("VELNORA_TEST_DATA") + QLatin1Char('/') + relative;
}

QByteArray read(const QString &relative)
{
    QFile file(path(relative));
    if (!file.open(QIODevice::ReadOnly))
        qFatal("missing test data: %s", qPrintable(relative));
    return file.readAll();
}

}  // namespace TestData
