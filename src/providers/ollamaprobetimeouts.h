#pragma once

#include <chrono>

// How long each question to the local server may take, start to end. The model list has no
// limit of its own, so it gets the network layer's usual minute.
struct OllamaProbeTimeouts {
    std::chrono::milliseconds listModels = std::chrono::seconds(60);
    std::chrono::milliseconds capabilities = std::chrono::seconds(5);
    std::chrono::milliseconds version = std::chrono::seconds(2);
    std::chrono::milliseconds liveness = std::chrono::seconds(2);
};
