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

// The real stores a panel runs over, in the test's own home, made over `defaults`.
struct PanelStores {
    // `knowledge` sets where the knowledge store keeps its files and how it asks the user.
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
