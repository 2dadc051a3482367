#pragma once

#include "customtoolspec.h"
#include "customtooltemplate.h"

#include <QByteArray>
#include <QCoroTask>
#include <QNetworkAccessManager>
#include <QPointer>
#include <QString>
#include <chrono>
#include <optional>

// A raw reply longer than this many characters is cut, with a note.
inline constexpr qsizetype kCustomToolResponseCap = 32000;
// How much of an error reply's body its message quotes, in characters.
inline constexpr qsizetype kCustomToolErrorExcerpt = 500;

// Where a run reaches out. Tests point the network at loopback servers and hand in secrets.
struct CustomToolEnvironment {
    QPointer<QNetworkAccessManager> network;  // null: the process-wide manager of the GUI thread
    // None: the keyring's, read in the background before the request is built.
    SecretLookup secrets;
    // The least time a whole request may take, however steadily its reply trickles in; a tool's own
    // longer time-out extends it.
    std::chrono::milliseconds deadline = std::chrono::seconds(120);
};

// Runs one call of a user-defined tool: fills the URL, header and body templates with the
// arguments (a JSON object text; an empty text is no arguments) and the secrets, sends the
// request and returns the reply's text, the part `responseJsonPath` picks from it, or an error
// object. Never throws and logs nothing: what it builds holds secrets. Only the placeholders of
// declared parameters are filled in; other argument keys are ignored. A header value that a
// request cannot carry ends the call before anything is sent. A request that carries secrets, or
// any header the user wrote but Accept and Content-Type, follows redirects within its origin
// only. Reads `method`, `urlTemplate`, `headers`, `bodyTemplate`, `parameters`, `timeoutSeconds`
// and `responseJsonPath` of the tool definition and nothing else.
QCoro::Task<QString> runCustomTool(CustomToolSpec spec, QString inputJSON, CustomToolEnvironment environment = {});

// The value a dot path reaches in a JSON object or array: a string without quotes, an object or
// array as indented JSON, a number in decimal, a Boolean as 1 or 0, null as "null". Empty steps
// are skipped, so "." is the whole document; steps into arrays are indices. None when the bytes are
// not such a document or the path leads nowhere.
std::optional<QString> extractJSONPath(const QString &path, const QByteArray &bytes);

// {"error":"message"}, with backslashes and quotes escaped and line feeds made blanks.
QString customToolErrorJSON(const QString &message);
