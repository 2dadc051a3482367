#pragma once

#include <QByteArray>
#include <QString>
#include <exception>

// Base of every error that can end an event stream. errorDescription() is the sentence the
// conversation shows when it gives up.
class StreamError : public std::exception {
public:
    virtual QString errorDescription() const = 0;
    const char *what() const noexcept override;

    // The sentence for any error a stream ended with.
    static QString describe(const std::exception_ptr &error);

private:
    mutable QByteArray m_what;
};
