#pragma once

#include "aibackend.h"

#include <QList>
#include <QString>
#include <QStringList>

class SettingsStore;

// One provider's section of the model picker: its label (also the section's title), the models it
// offers in display order, the backend a choice there selects and that backend's chosen model.
struct ModelGroup {
    QString id;
    QStringList models;
    AIBackend backend = AIBackend::ollama;
    QString selectedModel;

    bool operator==(const ModelGroup &) const = default;
};

// The model picker's sections, in backend order: a hosted provider whose key is set (with its
// chat models, see filterChatModels, also when none is listed yet), then the local server's
// installed models as they are, when there are any.
QList<ModelGroup> modelGroups(const SettingsStore &store);

// At most eight of `ids`, in their order, leaving out older, embedding, speech, image and
// moderation models: every id that contains one of chatModelExclusions once lower-cased.
QStringList filterChatModels(const QStringList &ids);
extern const QStringList chatModelExclusions;
