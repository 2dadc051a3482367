/*
 * Stands between the answer's action row in QML and the view model. The getters keep no copies:
 * each asks the model on every read, and the model's signals are passed on as this object's own so
 * that bindings read again. The actions forward to the model and do nothing while none is set,
 * which the QPointer also covers once the model is destroyed.
 */
#include "answeractions.h"

#include "chatpalette.h"
#include "commandbarviewmodel.h"
#include "objectbinding.h"
#include "richcopy.h"
#include "speechservice.h"

AnswerActions::AnswerActions(QObject *parent) : QObject(parent) {}

CommandBarViewModel *AnswerActions::viewModel() const
{
    return m_viewModel;
}

void AnswerActions::setViewModel(CommandBarViewModel *viewModel)
{
    const bool changed = rebind(m_viewModel, viewModel, this, [this](CommandBarViewModel *model) {
        connect(model, &CommandBarViewModel::actionAvailabilityChanged, this, &AnswerActions::availabilityChanged);
        connect(model, &CommandBarViewModel::suggestedTodosChanged, this, &AnswerActions::suggestedTodosChanged);
        connect(model, &CommandBarViewModel::activeModeChanged, this, &AnswerActions::modeChanged);
        // Speaking is announced by the speech service, not by the model, so it needs a connection
        // of its own.
        connect(model->speechService(), &SpeechService::isSpeakingChanged, this, &AnswerActions::isSpeakingChanged);
    });
    if (!changed)
        return;
    // Another model can change every property, and its own signals only tell of later changes, so
    // each one is announced here.
    Q_EMIT viewModelChanged();
    Q_EMIT availabilityChanged();
    Q_EMIT isSpeakingChanged();
    Q_EMIT suggestedTodosChanged();
    Q_EMIT modeChanged();
}

bool AnswerActions::canSpeak() const
{
    return m_viewModel && m_viewModel->canSpeak();
}

bool AnswerActions::isSpeaking() const
{
    return m_viewModel && m_viewModel->speechService()->isSpeaking();
}

bool AnswerActions::canAddToKB() const
{
    return m_viewModel && m_viewModel->canSaveAnswerToKB();
}

bool AnswerActions::canAddTodos() const
{
    return m_viewModel && m_viewModel->canAddTodos();
}

QStringList AnswerActions::suggestedTodos() const
{
    return m_viewModel ? m_viewModel->suggestedTodos() : QStringList();
}

QString AnswerActions::nextPhaseLabel() const
{
    return m_viewModel ? ChatPalette::handOffLabel(m_viewModel->activeMode()) : QString();
}

QColor AnswerActions::nextPhaseColor() const
{
    // Without a model this takes the normal mode's colour, blue, next to an empty label.
    return ChatPalette::handOffColor(m_viewModel ? m_viewModel->activeMode() : QueryMode::normal);
}

void AnswerActions::speakLastAnswer()
{
    if (m_viewModel)
        m_viewModel->speakLastResponse();
}

void AnswerActions::copyLastAnswer()
{
    // While an answer is still on its way, the last assistant text could be partial or belong to
    // an earlier question.
    if (!m_viewModel || m_viewModel->state().kind() != BarState::Kind::Done)
        return;
    if (const std::optional<QString> answer = m_viewModel->lastAssistantText())
        copyAsRichText(*answer);
}

void AnswerActions::saveToKnowledgeBase()
{
    if (m_viewModel)
        m_viewModel->saveAnswerToKB();
}

void AnswerActions::handOffToNextMode()
{
    if (m_viewModel)
        m_viewModel->handOffToNextMode();
}

void AnswerActions::addSuggestedTodos()
{
    if (m_viewModel)
        m_viewModel->addSuggestedTodos();
}

void AnswerActions::replyWithSelection(const QString &text)
{
    // An empty selection leaves the present context as it is.
    if (m_viewModel && !text.isEmpty())
        m_viewModel->setContext(text);
}

void AnswerActions::openCitation(const CitationValue &citation)
{
    if (m_viewModel && citation.inNotes())
        m_viewModel->setPreviewCitation(citation.citation);
}
