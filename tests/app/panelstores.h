#pragma once

#include "commandbarstores.h"
#include "knowledgestore.h"
#include "labs.h"
#include "memorystore.h"
#include "settingsstore.h"
#include "skillstore.h"
#include "threadstore.h"
#include "todostore.h"
#include "userdefaults.h"

// The real stores a panel runs over, in the test's own home, made over `defaults` as they stand
// once the price feed is blanked; the knowledge store asks the user through `knowledge`.
struct PanelStores {
    explicit PanelStores(UserDefaults &defaults, KnowledgeStore::Environment knowledge = {});

    CommandBarStores stores()
    {
        return {settings, threads, memories, knowledge, skills, todos, labs};
    }

    SettingsStore settings;
    TodoStore todos;
    ThreadStore threads;
    MemoryStore memories;
    KnowledgeStore knowledge;
    SkillStore skills;
    Labs labs;
};
