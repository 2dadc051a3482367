#pragma once

#include <QObject>

// The working modes a question is asked in; each but the normal one has a system prompt of its
// own. A namespace of its own, so the view model and its collaborators share it.
namespace QueryModes {
Q_NAMESPACE

enum class QueryMode { normal, planning, brainstorming, explore, verify };
Q_ENUM_NS(QueryMode)
}  // namespace QueryModes

using QueryMode = QueryModes::QueryMode;
