/*
 * Checks whether a credential fits in a request header, and words the message for when it does
 * not.
 */
#include "headercredential.h"

#include <algorithm>

namespace HeaderCredential {

std::optional<QByteArray> bytes(const QString &credential)
{
    const auto fits = [](QChar c) {
        const char16_t u = c.unicode();
        return u >= 0x20 && u != 0x7f && (u < 0x80 || u > 0x9f) && u <= 0xff;
    };
    // Checked before converting, because toLatin1() reports no failure. An empty credential passes
    // and gives empty bytes.
    if (!std::all_of(credential.cbegin(), credential.cend(), fits))
        return std::nullopt;
    return credential.toLatin1();
}

QString refusal(const QString &name)
{
    return QStringLiteral("The %1 holds a line break or another character that a request cannot carry; nothing was "
                          "sent.")
        .arg(name);
}

}  // namespace HeaderCredential
