#pragma once

#include "commandbarviewmodel.h"
#include "querymode.h"
#include "threadstore.h"

#include <QObject>
#include <QtQml/qqml.h>

// The types of the engine and the stores that the chat screen's views name, registered for QML
// here: the libraries that define them do not link QtQml. None is created from QML.

struct CommandBarViewModelForeign {
    Q_GADGET
    QML_FOREIGN(CommandBarViewModel)
    QML_NAMED_ELEMENT(CommandBarViewModel)
    QML_UNCREATABLE("The panel creates the command bar's view model.")
};

struct ThreadStoreForeign {
    Q_GADGET
    QML_FOREIGN(ThreadStore)
    QML_NAMED_ELEMENT(ThreadStore)
    QML_UNCREATABLE("The application owns the thread store.")
};

// Known to QML by its values only. The query modes' names are lower-case, which QML cannot name
// as enum values: the views hand the view model's mode to ChatPalette's functions and never name
// one themselves.
struct QueryModesForeign {
    Q_GADGET
    QML_FOREIGN(QueryModes)
    QML_ANONYMOUS
};
