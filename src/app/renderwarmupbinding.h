#pragma once

#include "renderoptions.h"

#include <QMutex>
#include <QObject>

#include <memory>

class SettingsStore;

// Registers the Markdown warm-up with the chat store for the life of this object, so that a loaded
// chat draws its answers from a warm render cache. The warm-up runs on the store's worker thread;
// the render settings it needs (the ERP base URL) belong to the GUI thread, so it reads a copy that
// is kept under a lock and replaced whenever the setting changes.
class RenderWarmUpBinding : public QObject {
    Q_OBJECT
public:
    // The settings must outlive the binding.
    explicit RenderWarmUpBinding(SettingsStore &settings, QObject *parent = nullptr);
    ~RenderWarmUpBinding() override;

    // The settings as the worker sees them; safe on any thread.
    RenderOptions options() const;

private:
    struct Shared {
        mutable QMutex mutex;
        RenderOptions options;
    };

    std::shared_ptr<Shared> m_shared;
};
