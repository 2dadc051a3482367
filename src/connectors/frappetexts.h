#pragma once

#include <QByteArray>
#include <QString>

#include <optional>

// Texts the parts of the Frappe client share.
namespace FrappeTexts {

// Where the user fixes it, as the failure of a write says it.
QString notConfiguredReason();
// The same as a read's error for the model.
QString notConfigured();
// The bytes as text when they are valid UTF-8.
std::optional<QString> utf8(const QByteArray &bytes);
// The first `characters` characters of a reply body; empty when it is not UTF-8.
QString excerpt(const QByteArray &body, qsizetype characters);

}  // namespace FrappeTexts
