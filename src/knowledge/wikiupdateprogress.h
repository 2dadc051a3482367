#pragma once

#include "channel.h"

#include <QString>

// One event of a wiki update after an answer.
struct WikiUpdateProgress {
    enum class Kind {
        checking,  // the update has started
        verifying,  // `text`: which source the model is checking
        updated,  // `text`: the title of the page just written
        noUpdate,  // the update ended without writing a page
        failed,  // `text`: why the update ended
    };
    Kind kind = Kind::checking;
    QString text;
};

// The events of one update, in order.
using WikiUpdateProgressStream = channel::Receiver<WikiUpdateProgress>;
