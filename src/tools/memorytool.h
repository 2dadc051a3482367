#pragma once

#include <QString>
#include <QStringList>
#include <functional>

// What "save_memory" needs of the memory store: its add operation. `category` is always one of
// memoryCategoryRawValues(). An empty function stands for "no store given".
using MemoryAdder = std::function<void(const QString &content, const QString &category)>;

// The raw values of the memory categories: "preference", "fact", "instruction", "context".
const QStringList &memoryCategoryRawValues();

// "save_memory": stores the trimmed "content" under the category named by "category" (matched
// after lower-casing; anything else is "fact") and confirms it.
QString saveMemoryTool(const QString &inputJSON, const MemoryAdder &addMemory);
