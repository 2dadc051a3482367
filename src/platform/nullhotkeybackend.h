#pragma once

#include "globalhotkeybackend.h"

// For sessions where no client may grab keys for the whole desktop.
class NullHotKeyBackend : public GlobalHotKeyBackend {
    Q_OBJECT
public:
    using GlobalHotKeyBackend::GlobalHotKeyBackend;

    bool isSupported() const override
    {
        return false;
    }
    GrabResult grab(const KeyCombination &combination) override;
    void ungrab(const KeyCombination &) override {}
};
