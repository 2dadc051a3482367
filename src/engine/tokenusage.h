#pragma once

#include <QtGlobal>

// The token counts of an answer: input of the last model call that reported it, output summed.
struct TokenUsage {
    qint64 input = 0;
    qint64 output = 0;

    friend bool operator==(const TokenUsage &, const TokenUsage &) = default;
};
