#pragma once

#include "commandbarviewmodel.h"
#include "recentthreadsmodel.h"

#include <QList>
#include <QMetaObject>
#include <QObject>
#include <QPointer>
#include <QString>
#include <QStringList>
#include <QVariantList>
#include <QtQmlIntegration>

#include <optional>

// What an empty chat shows, from the view model and its stores: the greeting (no provider yet,
// the notes ready to be asked about, or a plain welcome), the starter questions about the notes,
// the prompt cards of the connected systems and the recent chats; and what its buttons do.
class EmptyStateModel : public QObject {
    Q_OBJECT
    QML_ELEMENT
    Q_PROPERTY(CommandBarViewModel *viewModel READ viewModel WRITE setViewModel NOTIFY viewModelChanged)
    Q_PROPERTY(Greeting greeting READ greeting NOTIFY changed)
    Q_PROPERTY(QString notesTitle READ notesTitle NOTIFY changed)
    Q_PROPERTY(QStringList noteQuestions READ noteQuestions NOTIFY changed)
    // One map per connector card: "title", "icon" (a symbol name), "prompts".
    Q_PROPERTY(QVariantList platforms READ platforms NOTIFY changed)
    Q_PROPERTY(RecentThreadsModel *recent READ recent CONSTANT)

public:
    enum class Greeting { AddApiKey, NotesReady, Welcome };
    Q_ENUM(Greeting)

    // Offered while the model has written none.
    static const QStringList defaultNoteQuestions;

    explicit EmptyStateModel(QObject *parent = nullptr);

    CommandBarViewModel *viewModel() const
    {
        return m_viewModel;
    }
    void setViewModel(CommandBarViewModel *viewModel);

    Greeting greeting() const;
    // "Your notes are ready", or the active base's name and " is ready"; empty without bases.
    QString notesTitle() const;
    // The model's questions, or the three defaults while there are none.
    QStringList noteQuestions() const;
    QVariantList platforms() const;
    RecentThreadsModel *recent()
    {
        return &m_recent;
    }

    // The empty chat came on screen: its values are read afresh and the starter questions
    // loaded.
    Q_INVOKABLE void appeared();
    // A prompt's text goes into the input, unsent.
    Q_INVOKABLE void suggest(const QString &text);
    // Opens the saved chat with this id.
    Q_INVOKABLE void selectThread(const QString &chatId);

Q_SIGNALS:
    void viewModelChanged();
    void changed();

private:
    // The active base's name; "Your notes" when there are bases but none is active; none
    // without bases.
    std::optional<QString> notesName() const;

    QPointer<CommandBarViewModel> m_viewModel;
    QList<QMetaObject::Connection> m_connections;
    RecentThreadsModel m_recent;
};
