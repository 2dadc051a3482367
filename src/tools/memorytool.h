#pragma once

#include "memorycategory.h"

#include <QString>
#include <functional>

// What "save_memory" needs of the memory store: its add operation (MemoryStore::add). An empty
// function stands for "no store given".
using MemoryAdder = std::function<void(const QString &content, MemoryCategory category)>;

// "save_memory": stores the trimmed "content" under the category named by "category" (matched
// after lower-casing; anything else is a fact) and confirms it.
QString saveMemoryTool(const QString &inputJSON, const MemoryAdder &addMemory);
