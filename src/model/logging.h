#pragma once

#include <QLoggingCategory>
#include <QString>
#include <QUrl>

// "com.velnora.api": provider and network traffic, usage, price feed, workspace, fonts, ingestion.
Q_DECLARE_LOGGING_CATEGORY(apiLogger)
// "com.velnora.tools": tool execution in the agent loop.
Q_DECLARE_LOGGING_CATEGORY(toolsLogger)
// "com.velnora.content": the developer switch for logging private content (request bodies,
// stream lines, tool input and output). Off by default; enable with
// QT_LOGGING_RULES="com.velnora.content.debug=true".
Q_DECLARE_LOGGING_CATEGORY(contentLogger)

// A private value for a log line: the value itself only when content logging is on.
QString privateText(const QString &value);
QString privateText(const QByteArray &value);
// A URL for a log line: never its query, user name or password.
QString loggableUrl(const QUrl &url);
