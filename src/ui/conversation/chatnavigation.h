#pragma once

#include "commandbarviewmodel.h"
#include "threadstore.h"

#include <QObject>
#include <QPointer>
#include <QString>
#include <QtQmlIntegration>

// What the header, the picker, the sidebar and the switcher do to chats, by the chat ids QML
// holds: opening and starting chats through the view model, renaming and deleting through the
// store. An id that is not a UUID changes nothing.
class ChatNavigation : public QObject {
    Q_OBJECT
    QML_ELEMENT
    Q_PROPERTY(CommandBarViewModel *viewModel READ viewModel WRITE setViewModel NOTIFY viewModelChanged)
    Q_PROPERTY(ThreadStore *threadStore READ threadStore WRITE setThreadStore NOTIFY threadStoreChanged)

public:
    explicit ChatNavigation(QObject *parent = nullptr);

    CommandBarViewModel *viewModel() const;
    void setViewModel(CommandBarViewModel *viewModel);
    ThreadStore *threadStore() const;
    void setThreadStore(ThreadStore *store);

    Q_INVOKABLE void open(const QString &chatId);
    Q_INVOKABLE void startNewChat(bool temporary);
    // Leaves a temporary chat for a new saved one; from any other chat, or none, starts a
    // temporary one.
    Q_INVOKABLE void toggleTemporaryChat();
    // At once, without asking.
    Q_INVOKABLE void deleteChat(const QString &chatId);
    // The store trims the title and ignores a blank one.
    Q_INVOKABLE void rename(const QString &chatId, const QString &title);

Q_SIGNALS:
    void viewModelChanged();
    void threadStoreChanged();

private:
    QPointer<CommandBarViewModel> m_viewModel;
    QPointer<ThreadStore> m_threadStore;
};
