#include "commandbarviewmodel.h"

#include "headercredential.h"
#include "logging.h"
#include "settingsstore.h"
#include "speechservice.h"

#include <utility>

void CommandBarViewModel::clearContext()
{
    setContextText(std::nullopt);
    if (m_state.kind() == BarState::Kind::WithContext)
        setState(BarState::empty());
}

void CommandBarViewModel::stopAll()
{
    // The token leaves the member before it is cancelled, so code that runs during the cancel
    // already finds no current stream.
    const std::optional<CancelToken> task = std::exchange(m_streamTask, std::nullopt);
    m_streamChatId.reset();
    if (task)
        task->cancel();
    if (m_followUpTask)
        m_followUpTask->cancel();
    if (m_todoExtractionTask)
        m_todoExtractionTask->cancel();
    setShowFollowUps(false);
    setIsStreaming(false);
    m_isInBackground = false;
    setSuggestedTodos({});
    if (m_services.stopDictation)
        m_services.stopDictation();
    m_services.speech->stop();
    setState(activeThreadHasAnswer() ? BarState::done() : BarState::empty());
    setShowTodos(false);
    setShowThreads(false);
    setActiveMode(QueryMode::normal);
}

void CommandBarViewModel::speakLastResponse()
{
    const std::optional<QString> answer = lastAssistantText();
    if (m_state.kind() != BarState::Kind::Done || !answer)
        return;
    SpeechService &speech = *m_services.speech;
    // A second call while speech is running only stops it, which makes this a toggle.
    if (speech.isSpeaking()) {
        speech.stop();
        return;
    }
    const QString key = m_settingsStore.openAIApiKey();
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
