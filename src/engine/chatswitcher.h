#pragma once

#include <QList>
#include <QMetaObject>
#include <QObject>
#include <QUuid>
#include <optional>

class KnowledgeStore;
class ThreadStore;

// Which chat is active: a fresh one, or a saved one being opened until its load has made it the
// active chat, when the knowledge base chosen with it comes back. The active chat remembers each
// later choice of knowledge base. It also finds the chats around the active one in the chat
// list. Lives on the GUI thread.
class ChatSwitcher : public QObject {
    Q_OBJECT
public:
    // The stores must outlive the switcher.
    ChatSwitcher(ThreadStore &threads, KnowledgeStore &knowledge, QObject *parent = nullptr);

    // Makes a fresh chat the active one, without a knowledge base; an opening under way is given
    // up.
    void startNew(bool temporary);
    // The chat at a 1-based place in the chat list; none outside it.
    std::optional<QUuid> entryAt(int position) const;
    // The chat `step` places from the active one in the chat list, wrapping around at both ends;
    // a chat that is not in the list counts as the first. None for an empty list.
    std::optional<QUuid> neighbour(int step) const;
    // Starts loading a saved chat; arrived() tells when it has become the active one.
    void open(const QUuid &id);
    // Gives up an opening under way, keeping the chat on screen. False when there was none.
    bool keepActive();
    // Call on each change of the active chat: true, once, when it is the chat being opened, whose
    // knowledge base is then the active one again.
    bool arrived();
    // Stores each later change of the active knowledge base in the active chat. The connection
    // goes into the caller's list; it goes with the switcher.
    void bindActiveKnowledgeBase(QList<QMetaObject::Connection> &connections);

private:
    void activeKnowledgeBaseChanged(std::optional<QUuid> id);

    ThreadStore &m_threads;
    KnowledgeStore &m_knowledge;
    // The chat being opened, until its load has made it the active chat.
    std::optional<QUuid> m_switchingTo;
};
