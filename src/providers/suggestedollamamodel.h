#pragma once

#include <QList>
#include <QString>

// One model the local-model setup suggests, from a fixed table.
struct SuggestedOllamaModel {
    QString id;  // the server's tag, pulled and looked up among the installed models
    QString display;
    double sizeGB = 0;  // approximate download size
    int minRAMGB = 0;  // the memory the machine should have
    bool supportsTools = false;
    QString blurb;

    // The nine suggestions, in the order they are shown.
    static const QList<SuggestedOllamaModel> &all();
};
