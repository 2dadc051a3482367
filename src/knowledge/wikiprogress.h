#pragma once

#include "channel.h"

#include <QString>

// One event of a wiki build.
struct WikiProgress {
    enum class Kind {
        status,  // `text`: a line for the progress display
        pageWritten,  // `text`: the title of the page just written
        completed,  // `count`: the pages written
        failed,  // `text`: why the build ended
    };
    Kind kind = Kind::status;
    QString text;
    int count = 0;
};

// The events of one build, in order; the last is completed or failed.
using WikiProgressStream = channel::Receiver<WikiProgress>;
