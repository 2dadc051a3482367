#pragma once

#include "aibackend.h"

#include <QSet>
#include <QString>
#include <QStringList>

// What the model catalogue reads and fills of the settings: each backend's key, chosen model
// and model list, and the local server's address and the local models that accept tools.
class ModelSettings {
public:
    virtual QString apiKey(AIBackend backend) const = 0;  // empty for ollama
    virtual QString model(AIBackend backend) const = 0;
    virtual void setModel(AIBackend backend, const QString &value) = 0;
    virtual void setAvailableModels(AIBackend backend, const QStringList &value) = 0;
    virtual QString ollamaBaseURL() const = 0;
    virtual void setOllamaToolCapableModels(const QSet<QString> &value) = 0;

protected:
    ~ModelSettings() = default;
};
