// What follows a stored answer: suggested to-dos, follow-up questions, the notification and
// reading it aloud.

#include "commandbarviewmodel.h"

#include "graphemes.h"
#include "headercredential.h"
#include "labs.h"
#include "logging.h"
#include "settingsstore.h"
#include "speechservice.h"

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

void CommandBarViewModel::speakLastResponse()
{
    const std::optional<QString> answer = lastAssistantText();
    if (m_state.kind() != BarState::Kind::Done || !answer)
        return;
    SpeechService &speech = *m_services.speech;
    if (speech.isSpeaking()) {
        speech.stop();
        return;
    }
    const QString key = m_stores.settings.openAIApiKey();
    speech.stop();
    speech.setOpenAIKey(key);
    speech.setIsSpeaking(true);
    if (key.isEmpty()) {
        speech.speakWithSystemVoice(*answer);
    } else if (!HeaderCredential::bytes(key)) {
        // Never put into a header: the answer is read with the voice that needs no key.
        qCWarning(apiLogger, "%s The system voice reads the answer.",
                  qPrintable(HeaderCredential::refusal(QStringLiteral("OpenAI API key"))));
        speech.speakWithSystemVoice(*answer);
    } else {
        speech.speakWithOpenAI(*answer, key, QStringLiteral("nova"));
    }
}
