#pragma once

#include <QString>

// What a connection test or a write to a workplace system came to: a message to show on success,
// or the reason it failed, shown to the user unchanged.
struct ConnectionTestResult {
    enum class Outcome { success, failure };

    Outcome outcome = Outcome::failure;
    QString message;

    static ConnectionTestResult success(const QString &message)
    {
        return {Outcome::success, message};
    }
    static ConnectionTestResult failure(const QString &message)
    {
        return {Outcome::failure, message};
    }
    bool isSuccess() const
    {
        return outcome == Outcome::success;
    }
    bool operator==(const ConnectionTestResult &) const = default;
};
