#pragma once

#include "citationvalue.h"
#include "commandbarviewmodel.h"

#include <QColor>
#include <QObject>
#include <QPointer>
#include <QString>
#include <QStringList>
#include <QtQmlIntegration>

// What the action row under the last answer shows and does, from the view model: which actions
// are offered, the hand-off to the next query mode, and the operations behind the buttons.
class AnswerActions : public QObject {
    Q_OBJECT
    QML_ELEMENT
    Q_PROPERTY(CommandBarViewModel *viewModel READ viewModel WRITE setViewModel NOTIFY viewModelChanged)
    Q_PROPERTY(bool canSpeak READ canSpeak NOTIFY availabilityChanged)
    // The last answer is being read aloud.
    Q_PROPERTY(bool isSpeaking READ isSpeaking NOTIFY isSpeakingChanged)
    Q_PROPERTY(bool canAddToKB READ canAddToKB NOTIFY availabilityChanged)
    Q_PROPERTY(bool canAddTodos READ canAddTodos NOTIFY availabilityChanged)
    Q_PROPERTY(QStringList suggestedTodos READ suggestedTodos NOTIFY suggestedTodosChanged)
    // Empty when the active mode hands off to none.
    Q_PROPERTY(QString nextPhaseLabel READ nextPhaseLabel NOTIFY modeChanged)
    Q_PROPERTY(QColor nextPhaseColor READ nextPhaseColor NOTIFY modeChanged)

public:
    explicit AnswerActions(QObject *parent = nullptr);

    CommandBarViewModel *viewModel() const;
    void setViewModel(CommandBarViewModel *viewModel);
    bool canSpeak() const;
    bool isSpeaking() const;
    bool canAddToKB() const;
    bool canAddTodos() const;
    QStringList suggestedTodos() const;
    QString nextPhaseLabel() const;
    QColor nextPhaseColor() const;

    // Speak: reads the last answer aloud once it is done, or stops the reading.
    Q_INVOKABLE void speakLastAnswer();
    // Copy: the last answer as rich text, once it is done.
    Q_INVOKABLE void copyLastAnswer();
    // Save: the chat's last turns become a note in the active knowledge base.
    Q_INVOKABLE void saveToKnowledgeBase();
    Q_INVOKABLE void handOffToNextMode();
    // "Add N todos": the suggested to-dos go into the to-do list.
    Q_INVOKABLE void addSuggestedTodos();
    // "Reply" over a selection: the selected text becomes the context of the next question.
    Q_INVOKABLE void replyWithSelection(const QString &text);
    // A source pill: the cited file opens in the preview.
    Q_INVOKABLE void openCitation(const CitationValue &citation);

Q_SIGNALS:
    void viewModelChanged();
    void availabilityChanged();
    void isSpeakingChanged();
    void suggestedTodosChanged();
    void modeChanged();

private:
    QPointer<CommandBarViewModel> m_viewModel;
};
