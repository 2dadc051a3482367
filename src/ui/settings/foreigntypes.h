#pragma once

#include "customtoolstore.h"
#include "labs.h"
#include "memorystore.h"
#include "selectionaccess.h"
#include "workspaceprovisioner.h"

#include <QtQml/qqml.h>

// The lower layers' objects the settings views are handed, as QML types of this module that QML
// cannot make: views declare them as required properties and read their enums by name. The
// settings store is registered by the shell, whose module every screen imports.

struct ForeignWorkspaceProvisioner {
    Q_GADGET
    QML_FOREIGN(WorkspaceProvisioner)
    QML_NAMED_ELEMENT(WorkspaceProvisioner)
    QML_UNCREATABLE("The application's one team workspace")
};

struct ForeignMemoryStore {
    Q_GADGET
    QML_FOREIGN(MemoryStore)
    QML_NAMED_ELEMENT(MemoryStore)
    QML_UNCREATABLE("The application's one memory store")
};

struct ForeignLabs {
    Q_GADGET
    QML_FOREIGN(Labs)
    QML_NAMED_ELEMENT(Labs)
    QML_UNCREATABLE("The application's one set of opt-in features")
};

struct ForeignSelectionAccess {
    Q_GADGET
    QML_FOREIGN(SelectionAccess)
    QML_NAMED_ELEMENT(SelectionAccess)
    QML_UNCREATABLE("Made with the settings environment")
};

struct ForeignCustomToolStore {
    Q_GADGET
    QML_FOREIGN(CustomToolStore)
    QML_NAMED_ELEMENT(CustomToolStore)
    QML_UNCREATABLE("The application's one store of custom tools")
};
