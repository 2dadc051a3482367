#pragma once

#include <QByteArray>
#include <QString>

// Files under tests/data, located through VELNORA_TEST_DATA (set by CTest).
namespace TestData {
QString path(const QString &relative);
QByteArray read(const QString &relative);
}  // namespace TestData
