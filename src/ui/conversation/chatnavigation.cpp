/*
 * Turns QML's chat commands into calls on the view model and the thread store. The two are set
 * independently, and a command does nothing when the one it needs is not there.
 */
#include "chatnavigation.h"

#include "commandbarviewmodel.h"
#include "objectbinding.h"
#include "threadstore.h"

namespace {
// Gives the null UUID for malformed text, which the callers test before acting.
QUuid idOf(const QString &text)
{
    return QUuid::fromString(text);
}
}  // namespace

ChatNavigation::ChatNavigation(QObject *parent) : QObject(parent) {}

CommandBarViewModel *ChatNavigation::viewModel() const
{
    return m_viewModel;
}

void ChatNavigation::setViewModel(CommandBarViewModel *viewModel)
{
    // The connect step is empty because this object listens to no signals; it only sends commands.
    if (rebind(m_viewModel, viewModel, this, [](CommandBarViewModel *) {}))
        Q_EMIT viewModelChanged();
}

ThreadStore *ChatNavigation::threadStore() const
{
    return m_threadStore;
}

void ChatNavigation::setThreadStore(ThreadStore *store)
{
    if (rebind(m_threadStore, store, this, [](ThreadStore *) {}))
        Q_EMIT threadStoreChanged();
}

void ChatNavigation::open(const QString &chatId)
{
    const QUuid id = idOf(chatId);
    if (m_viewModel && !id.isNull())
        m_viewModel->switchToThread(id);
}

void ChatNavigation::startNewChat(bool temporary)
{
    if (m_viewModel)
        m_viewModel->startNewChat(temporary);
}

void ChatNavigation::toggleTemporaryChat()
{
    // Without a store or an open chat this is false, so the new chat is temporary. The store only
    // informs the choice; the view model starts the chat.
    const bool inTemporary
        = m_threadStore && m_threadStore->activeThread() && m_threadStore->activeThread()->isTemporary;
    startNewChat(!inTemporary);
}

void ChatNavigation::deleteChat(const QString &chatId)
{
    const QUuid id = idOf(chatId);
    if (m_threadStore && !id.isNull())
        m_threadStore->deleteThread(id);
}

void ChatNavigation::rename(const QString &chatId, const QString &title)
{
    const QUuid id = idOf(chatId);
    if (m_threadStore && !id.isNull())
        m_threadStore->rename(id, title);
}
