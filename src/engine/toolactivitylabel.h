#pragma once

#include <QString>

// The bar's status line while one tool call runs, from the tool's name and its argument text.
QString toolActivityLabel(const QString &name, const QString &inputJSON);
