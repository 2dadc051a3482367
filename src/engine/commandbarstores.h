#pragma once

class KnowledgeStore;
class Labs;
class MemoryStore;
class SettingsStore;
class SkillStore;
class ThreadStore;
class TodoStore;

// The long-lived stores the command bar's view model works on, handed over together. Each must
// outlive whoever is given them.
struct CommandBarStores {
    SettingsStore &settings;
    ThreadStore &threads;
    MemoryStore &memories;
    KnowledgeStore &knowledge;
    SkillStore &skills;
    TodoStore &todos;
    Labs &labs;
};
