#pragma once

#include "settingsstore.h"

#include <QtQml/qqml.h>

// The lower layers' objects that views of several modules are handed, registered once here as QML
// types that QML cannot make.

struct ForeignSettingsStore {
    Q_GADGET
    QML_FOREIGN(SettingsStore)
    QML_NAMED_ELEMENT(SettingsStore)
    QML_UNCREATABLE("The application's one settings store")
};
