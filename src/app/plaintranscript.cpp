/*
 * Flattens the active thread and the view model's state into two strings that views read as
 * properties. Each is recomputed from scratch on a signal from the store or the view model, and
 * announced only when the result differs from the stored one. Input takes the other way: submit()
 * hands the question to the view model and leaves the transcript itself untouched.
 */
#include "plaintranscript.h"

#include "commandbarviewmodel.h"
#include "threadstore.h"

#include <QStringList>

PlainTranscript::PlainTranscript(CommandBarViewModel &viewModel, ThreadStore &threadStore, QObject *parent)
    : QObject(parent), m_viewModel(viewModel), m_threadStore(threadStore)
{
    connect(&m_threadStore, &ThreadStore::activeThreadChanged, this, &PlainTranscript::updateText);
    connect(&m_viewModel, &CommandBarViewModel::stateChanged, this, &PlainTranscript::updateStatus);
    connect(&m_viewModel, &CommandBarViewModel::contextTextChanged, this, &PlainTranscript::updateStatus);
    // The signals tell of later changes only, so both texts are computed once here; otherwise a
    // thread already open would stay unshown until the next change.
    updateText();
    updateStatus();
}

void PlainTranscript::updateText()
{
    QStringList parts;
    if (const std::optional<ChatThread> &thread = m_threadStore.activeThread()) {
        for (const StoredMessage &message : thread->messages) {
            // Tool rounds carry no text of their own.
            if (message.content.trimmed().isEmpty() || !message.toolResults.isEmpty())
                continue;
            // Any role other than user or assistant gets no heading, and its content stands alone.
            const QString who = message.role == StoredMessage::Role::User        ? QStringLiteral("You")
                                : message.role == StoredMessage::Role::Assistant ? QStringLiteral("Velnora")
                                                                                 : QString();
            parts << (who.isEmpty() ? message.content : who + QLatin1Char('\n') + message.content);
        }
    }
    // A question "Hi" answered by "Hello" becomes "You\nHi\n\nVelnora\nHello"; no active thread
    // gives an empty text.
    const QString text = parts.join(QStringLiteral("\n\n"));
    if (text == m_text)
        return;
    m_text = text;
    emit textChanged();
}

void PlainTranscript::updateStatus()
{
    const BarState state = m_viewModel.state();
    QString status;
    switch (state.kind()) {
    case BarState::Kind::Loading:
        status = state.text().isEmpty() ? QStringLiteral("…") : state.text();
        break;
    case BarState::Kind::Error:
        status = state.text();
        break;
    case BarState::Kind::WithContext:
    case BarState::Kind::Empty:
    case BarState::Kind::Done:
        // simplified() folds line breaks and runs of blanks, so a captured text of several lines
        // fits one status line.
        if (const std::optional<QString> context = m_viewModel.contextText())
            status = QStringLiteral("Context: ") + context->simplified();
        break;
    }
    const bool busy = state.kind() == BarState::Kind::Loading;
    // One signal serves both properties, so a change of either must emit: Loading with text "x"
    // followed by Error with "x" still does, because busy flips.
    if (status == m_status && busy == m_busy)
        return;
    m_status = status;
    m_busy = busy;
    emit statusChanged();
}

void PlainTranscript::submit()
{
    // A trimmed copy, taken before the input is cleared below, so that send() still has the words.
    const QString question = m_viewModel.inputText().trimmed();
    if (question.isEmpty())
        return;
    m_viewModel.setActiveMode(CommandBarViewModel::QueryMode::normal);
    m_viewModel.setInputText(QString());
    m_viewModel.send(question, {}, CommandBarViewModel::QueryMode::normal);
}
