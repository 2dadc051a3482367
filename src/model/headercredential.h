#pragma once

#include <QByteArray>
#include <QString>

#include <optional>

// A key or token as a request header carries it. Header values are Latin-1 without control
// characters: a line break would end the header and start another, so a credential that does
// not fit is never sent, and never repaired on a guess either.
namespace HeaderCredential {

// The credential's header bytes, or nullopt when it holds a control character (C0, DEL, C1) or
// one outside Latin-1.
std::optional<QByteArray> bytes(const QString &credential);

// What the user is told when the credential called `name` ("Claude API key") cannot be sent.
QString refusal(const QString &name);

}  // namespace HeaderCredential
