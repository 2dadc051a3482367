#include "frappetexts.h"

#include "graphemes.h"

#include <QByteArrayView>

namespace FrappeTexts {

QString notConfiguredReason()
{
    return QStringLiteral("Frappe is not configured. Settings \u2192 Tools \u2192 ERP \u2014 Frappe.");
}

QString notConfigured()
{
    return QStringLiteral("Error: ") + notConfiguredReason();
}

std::optional<QString> utf8(const QByteArray &bytes)
{
    if (!QByteArrayView(bytes).isValidUtf8())
        return std::nullopt;
    return QString::fromUtf8(bytes);
}

QString excerpt(const QByteArray &body, qsizetype characters)
{
    return Graphemes::left(utf8(body).value_or(QString()), characters);
}

}  // namespace FrappeTexts
