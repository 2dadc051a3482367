#pragma once

#include "speechservice.h"
#include "updatechecker.h"
#include "voicerecorder.h"

#include <QtQml/qqml.h>

// The desktop services the views bind to, under their own names; only the panel makes them.
struct SpeechServiceForeign {
    Q_GADGET
    QML_FOREIGN(SpeechService)
    QML_NAMED_ELEMENT(SpeechService)
    QML_UNCREATABLE("The view model reads answers aloud with its own speech service.")
};

struct VoiceRecorderForeign {
    Q_GADGET
    QML_FOREIGN(VoiceRecorder)
    QML_NAMED_ELEMENT(VoiceRecorder)
    QML_UNCREATABLE("The panel hands its voice recorder to the views.")
};

struct UpdateCheckerForeign {
    Q_GADGET
    QML_FOREIGN(UpdateChecker)
    QML_NAMED_ELEMENT(UpdateChecker)
    QML_UNCREATABLE("The application hands its updater to the views.")
};
