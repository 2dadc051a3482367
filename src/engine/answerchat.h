#pragma once

#include "chatthread.h"
#include "storedmessage.h"

#include <QUuid>
#include <optional>

class ThreadStore;

// The chat a question was asked in. Every record of its answer goes there, also when another
// chat has become the active one meanwhile: then into the copy of the chat as it was last
// written, saved without touching the active chat. A chat deleted meanwhile gets nothing.
class AnswerChat {
public:
    // Takes the active chat of `store`, which must outlive this.
    explicit AnswerChat(ThreadStore &store);

    QUuid id() const
    {
        return m_id;
    }
    bool isActive() const;
    void append(const StoredMessage &message);

private:
    void remember();

    ThreadStore &m_store;
    QUuid m_id;
    std::optional<ChatThread> m_lastWritten;
};
