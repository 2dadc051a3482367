#pragma once

#include "toolexecutor.h"
#include "webservices.h"

#include <QCoroTask>
#include <QDateTime>
#include <QLocale>
#include <QPointer>
#include <QString>
#include <QTimeZone>
#include <functional>
#include <optional>

class CustomToolStore;
class KnowledgeStore;
class MemoryStore;
class SettingsStore;
class TodoStore;

// Runs the tool calls of the model against the built-in tool bodies: the name picks the body,
// which gets the argument text and the store or the credentials it needs. Credentials are read
// from the settings at the start of every call, so a key saved meanwhile counts from the next
// call on. Keeps no state between calls. Lives on the GUI thread.
class ToolDispatcher : public ToolExecutor {
public:
    // Where the bodies reach out: the web services, and the clock, zone and locale of the date
    // tool. Tests point the services at loopback servers and fix the date.
    struct Services {
        WebServices web;
        std::function<QDateTime()> now;  // the current instant when not set
        std::optional<QTimeZone> timeZone;  // the system's zone at each call when not set
        std::optional<QLocale> locale;  // the user's locale at each call when not set
        // The user's own HTTP tools, asked after the built-in names; none when not set.
        QPointer<CustomToolStore> customTools;
        // The bases the knowledge tools search; they answer that there is none when not set.
        QPointer<KnowledgeStore> knowledge;
    };

    // The stores must outlive the dispatcher.
    ToolDispatcher(SettingsStore &settings, TodoStore &todos, MemoryStore &memories, Services services = {});

    QCoro::Task<QString> execute(QString name, QString inputJSON) override;

    // What a name that matches no tool gets.
    static QString unknownToolText(const QString &name);

private:
    QString currentDateTime() const;

    SettingsStore &m_settings;
    TodoStore &m_todos;
    MemoryStore &m_memories;
    Services m_services;
};
