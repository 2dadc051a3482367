#pragma once

#include "storedmessage.h"

#include <QString>
#include <optional>

// The footer of an answer's action row: its cost, priced by the model that wrote it, or its
// token count when no price is known. None for questions and for answers without token counts.
QString usageText(const StoredMessage &message);
// The same from the counts and the model's price; no cost prints the tokens.
QString usageText(qint64 inputTokens, qint64 outputTokens, std::optional<double> cost);
