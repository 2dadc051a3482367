#pragma once

#include "aiservice.h"
#include "aitooldefinition.h"
#include "clock.h"
#include "fileattachment.h"
#include "tooldispatcher.h"
#include "toolexecutor.h"

#include <QCoroTask>
#include <QDateTime>
#include <QList>
#include <QString>
#include <functional>
#include <memory>

class ConnectorSchemaStore;
class SpeechService;

// What the command bar's view model gets from the application besides its stores: the backend
// client factory, the clock of its waits, the tool runner and what it asks of the desktop. Tests
// hand in scripted ones.
struct CommandBarServices {
    // A new client for the selected backend, with its model and key. Required.
    std::function<AIServicePtr()> makeService;
    // Retry waits; real time when not set.
    std::shared_ptr<Clock> clock;
    // Runs the tools the model calls; the built-in tools over the view model's stores and
    // settings when not set.
    std::shared_ptr<ToolExecutor> tools;
    // Where those built-in tools reach out: the web services and the date tool's clock.
    ToolDispatcher::Services builtinTools;
    // The enabled user-defined tools, in list order; none when not set.
    std::function<QList<AIToolDefinition>()> customToolDefinitions;
    // Whether this application is the active one; from the GUI application's state when not set.
    std::function<bool()> isApplicationActive;
    // The current time, for the prompt's date and the names of pasted images; the system clock
    // when not set.
    std::function<QDateTime()> now;
    // The connector schema digests for the prompt; the process's shared store when not set.
    ConnectorSchemaStore *schemaStore = nullptr;
    // The attach button's open dialog, which the application provides; nothing is picked when
    // not set.
    std::function<QCoro::Task<FileAttachment::LoadResult>()> pickFile;
    // Stops dictation when it is recording or starting; nothing to stop when not set.
    std::function<void()> stopDictation;
    // Reads answers aloud; the view model makes its own when not set.
    std::shared_ptr<SpeechService> speech;
};
