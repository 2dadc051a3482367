#pragma once

#include <QString>
#include <functional>

// What "create_todo" needs of the to-do store: its add operation. An empty function stands for
// "no store given".
using TodoAdder = std::function<void(const QString &text)>;

// "create_todo": hands the "text" argument unchanged to the store and confirms it.
QString createTodoTool(const QString &inputJSON, const TodoAdder &addTodo);
