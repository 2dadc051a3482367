#pragma once

#include "channel.h"
#include "ollamapullprogress.h"

#include <QByteArray>
#include <QString>

#include <chrono>
#include <optional>

// A pull's bounds: how long the server may stay silent, and how long one line may be.
struct OllamaPullLimits {
    std::chrono::milliseconds idle = std::chrono::seconds(60);
    qint64 maxLineBytes = 64 * 1024;
};

// A pull of one model into the local server: POST "/api/pull" with {"name": model, "stream":
// true}, read as newline-delimited JSON, one progress value per object line.
//
// The request runs as a detached task on the calling thread's network access manager and goes on
// when the consumer stops reading. There is an idle limit but no total one: a large model may take
// hours. The stream ends normally only after a line with the status "success"; it ends with
// OllamaError for a bad address, a refusal status ("pull failed for " + model) or an "error" line,
// and with NetworkError for a lost connection, the idle limit, a line over the cap, or a body that
// ends before "success".
class OllamaPull {
public:
    using Limits = OllamaPullLimits;

    // The description of the error a pull ends with when its body ends before "success".
    static QString incompleteText();

    static channel::Receiver<OllamaPullProgress> start(const QString &model, const QString &baseURL,
                                                       Limits limits = {});

    // The request body, exactly as sent.
    static QByteArray requestBody(const QString &model);
    // What one line of the stream says: nullopt for a line that is skipped (not JSON, not an
    // object); an error text for an "error" line; otherwise the progress.
    struct Line {
        std::optional<QString> error;
        OllamaPullProgress progress;
    };
    static std::optional<Line> readLine(const QByteArray &line);
};
