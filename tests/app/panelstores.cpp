#include "panelstores.h"

PanelStores::PanelStores(UserDefaults &defaults) : settings(defaults), todos(defaults), skills(defaults), labs(defaults)
{}
