#pragma once

#include <QString>

// Registers the application's font "InstrumentSerif-Regular.ttf" from `folder` (the compiled-in
// resources by default) for this process. Returns its family, or an empty text after logging why not.
QString registerBundledFont(const QString &folder = QStringLiteral(":/fonts"));
