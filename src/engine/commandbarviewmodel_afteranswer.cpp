// What follows a stored answer: suggested to-dos, follow-up questions and the notification.

#include "commandbarviewmodel.h"

#include "graphemes.h"
#include "labs.h"

#include <QGuiApplication>

namespace {

constexpr qsizetype notificationBodyCharacters = 200;

}  // namespace

void CommandBarViewModel::startTodoExtraction(const QString &, const QString &)
{
    if (m_todoExtractionTask)
        m_todoExtractionTask->cancel();
    setSuggestedTodos({});
    if (!m_stores.labs.isEnabled(Labs::Feature::todos))
        return;
    // The extraction itself runs with the to-do store.
}

void CommandBarViewModel::startFollowUps(const QString &, const QString &, const QUuid &)
{
    if (m_followUpTask)
        m_followUpTask->cancel();
    setShowFollowUps(false);
    setFollowUpSelectedIndex(0);
    // The generation itself runs with the follow-up generator.
}

void CommandBarViewModel::postCompletionNotification(const QString &answer)
{
    const QString head = Graphemes::left(answer, notificationBodyCharacters + 1);
    const QString body = Graphemes::count(head) > notificationBodyCharacters
        ? Graphemes::left(head, notificationBodyCharacters) + QStringLiteral("\u2026")
        : answer;
    Q_EMIT completionNotificationRequested(QStringLiteral("Velnora"), body, answer);
}

bool CommandBarViewModel::isApplicationActive() const
{
    if (m_services.isApplicationActive)
        return m_services.isApplicationActive();
    return qobject_cast<QGuiApplication *>(QCoreApplication::instance())
        && QGuiApplication::applicationState() == Qt::ApplicationActive;
}
