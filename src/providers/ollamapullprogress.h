#pragma once

#include <QString>
#include <QtGlobal>

// One progress report of a model pull, from one line of the server's stream.
struct OllamaPullProgress {
    // "completed" over "total", clamped to 0…1; -1 when the line carries no total above 0.
    double fraction = -1;
    // The line's "status" text; empty when it has none.
    QString status;
    // The line's own byte figures (0 when absent), for the bytes-done and speed texts.
    qint64 completed = 0;
    qint64 total = 0;
};
