#pragma once

#include <QString>
#include <chrono>
#include <exception>
#include <optional>

// What to do when the stream of a model call fails: wait and try the same call again, or give
// up with the error's message. A dropped connection is tried again after half a second; HTTP
// 429, 500, 502 and 503 after 2, 4 and 8 seconds; anything else, or a fourth failure of the
// same call, gives up.
struct StreamRetryPolicy {
    static constexpr int maxRetries = 3;

    struct Decision {
        std::optional<std::chrono::milliseconds> wait;  // set when the call is tried again
        QString status;  // the bar's text while waiting
        QString logLine;
        QString message;  // the bar's text when giving up
    };

    // `attempt` counts the stream attempts of this model call so far: 1 at the first failure.
    static Decision decide(const std::exception_ptr &error, int attempt);
};
