/*
 * Builds the read error by prefixing "Error: " to the write reason, so both agree.
 */
#include "frappetexts.h"

namespace FrappeTexts {

QString notConfiguredReason()
{
    return QStringLiteral("Frappe is not configured. Settings \u2192 Tools \u2192 ERP \u2014 Frappe.");
}

QString notConfigured()
{
    return QStringLiteral("Error: ") + notConfiguredReason();
}

}  // namespace FrappeTexts
