#include "toolactivitylabel.h"

QString toolActivityLabel(const QString &, const QString &)
{
    // The per-tool labels come with the tool bodies; until then every call reads the same.
    return QStringLiteral("Thinking\u2026");
}
