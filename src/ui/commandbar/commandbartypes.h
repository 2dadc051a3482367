#pragma once

#include "knowledgestore.h"
#include "slashcommandlistmodel.h"
#include "todostore.h"

#include <QObject>
#include <QtQml/qqml.h>

// The types of the engine and the stores that only the command bar's views name, registered for
// QML here: the libraries that define them do not link QtQml. None is created from QML.

struct SlashCommandListModelForeign {
    Q_GADGET
    QML_FOREIGN(SlashCommandListModel)
    QML_NAMED_ELEMENT(SlashCommandListModel)
    QML_UNCREATABLE("The panel keeps the palette's rows.")
};

struct TodoStoreForeign {
    Q_GADGET
    QML_FOREIGN(TodoStore)
    QML_NAMED_ELEMENT(TodoStore)
    QML_UNCREATABLE("The application owns the to-do store.")
};

struct KnowledgeStoreForeign {
    Q_GADGET
    QML_FOREIGN(KnowledgeStore)
    QML_NAMED_ELEMENT(KnowledgeStore)
    QML_UNCREATABLE("The application owns the knowledge store.")
};
