#pragma once

#include <QObject>

// The working modes a question is asked in; each but the normal one has a system prompt of its
// own. In a type of its own, so the view model and its collaborators share it.
class QueryModes {
    Q_GADGET

public:
    enum class QueryMode { normal, planning, brainstorming, explore, verify };
    Q_ENUM(QueryMode)
};

using QueryMode = QueryModes::QueryMode;
