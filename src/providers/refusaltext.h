#pragma once

#include <QByteArray>
#include <QString>

// The text of a refusal body as the local server and Gemini clients report it: its lines joined
// end to end, with nothing between them.
QString refusalText(const QByteArray &body);
