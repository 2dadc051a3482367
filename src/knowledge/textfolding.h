#pragma once

#include <QString>
#include <QStringView>

// Text compared the way a reader compares it: without case, accents or the difference between
// full- and half-width forms, whatever the locale. "Ｐｌａｎ Ü" and "plan u" fold alike.
namespace TextFolding {
QString fold(QStringView text);
}  // namespace TextFolding
