#pragma once

#include <chrono>

// How long one streamed request may take. Reasoning models and cold local models can stay silent
// for minutes, so the idle limit is generous; the total limit bounds a stream that trickles on.
struct ProviderTimeouts {
    std::chrono::milliseconds idle = std::chrono::seconds(300);
    std::chrono::milliseconds total = std::chrono::seconds(600);
};
