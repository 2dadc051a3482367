#pragma once

#include "knowledgetoolwork.h"

#include <QCoroTask>
#include <QList>
#include <QPointer>
#include <QString>
#include <optional>

class KnowledgeStore;

// The knowledge tools kb_search, kb_read_file and kb_list. The entries read the call's arguments
// and the store's sources on the GUI thread; the reading and searching runs on the thread pool
// (knowledgetoolwork.h), so the panel stays free meanwhile. Every result is text; nothing throws.

// Without a store: "Error: no knowledge base available"; without bases: "Error: no knowledge base".
QCoro::Task<QString> kbSearchTool(QString inputJSON, QPointer<KnowledgeStore> knowledgeStore);
QCoro::Task<QString> kbReadFileTool(QString inputJSON, QPointer<KnowledgeStore> knowledgeStore);
QCoro::Task<QString> kbListTool(QString inputJSON, QPointer<KnowledgeStore> knowledgeStore);
