/*
 * Defines the logging categories and the helpers that strip private parts from values before they
 * are logged.
 */
#include "logging.h"

// Messages below the level given here are off by default, so debug output needs a logging rule.
Q_LOGGING_CATEGORY(apiLogger, "com.velnora.api", QtInfoMsg)
Q_LOGGING_CATEGORY(toolsLogger, "com.velnora.tools", QtInfoMsg)
Q_LOGGING_CATEGORY(contentLogger, "com.velnora.content", QtWarningMsg)

QString privateText(const QString &value)
{
    return contentLogger().isDebugEnabled() ? value : QStringLiteral("<private>");
}

QString privateText(const QByteArray &value)
{
    return privateText(QString::fromUtf8(value));
}

QString loggableUrl(const QUrl &url)
{
    return url.adjusted(QUrl::RemoveQuery | QUrl::RemoveUserInfo | QUrl::RemoveFragment).toString();
}
