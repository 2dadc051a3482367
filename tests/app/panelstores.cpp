#include "panelstores.h"

PanelStores::PanelStores(UserDefaults &defaults, KnowledgeStore::Environment knowledgeEnvironment)
    : settings(defaults), todos(defaults), knowledge(std::move(knowledgeEnvironment)), skills(defaults), labs(defaults)
{}
