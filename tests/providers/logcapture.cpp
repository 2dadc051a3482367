/*
 * Keeps log messages in a list shared by the whole process, filled by a message handler that is
 * installed for the lifetime of a LogCapture.
 */
#include "logcapture.h"

#include <QLoggingCategory>
#include <QMutex>

#include <algorithm>

namespace {

// Qt calls the message handler on whichever thread logs, so the list is touched only under this
// mutex.
QMutex mutex;
QStringList captured;
QtMessageHandler previous = nullptr;

void capture(QtMsgType, const QMessageLogContext &context, const QString &message)
{
    QMutexLocker lock(&mutex);
    captured.append(QString::fromLatin1(context.category ? context.category : "") + QLatin1String(": ") + message);
}

}  // namespace

LogCapture::LogCapture(const QString &rules)
{
    {
        QMutexLocker lock(&mutex);
        captured.clear();
    }
    QLoggingCategory::setFilterRules(rules);
    previous = qInstallMessageHandler(capture);
}

LogCapture::~LogCapture()
{
    // Puts the earlier handler back, then clears the filter rules instead of restoring earlier
    // ones.
    qInstallMessageHandler(previous);
    QLoggingCategory::setFilterRules(QString());
}

QStringList LogCapture::messages() const
{
    QMutexLocker lock(&mutex);
    return captured;
}

bool LogCapture::contains(const QString &text) const
{
    const QStringList all = messages();
    return std::any_of(all.begin(), all.end(), [&](const QString &m) { return m.contains(text); });
}
