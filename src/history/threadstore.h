#pragma once

#include "chatthread.h"
#include "threadfiles.h"
#include "threadindexentry.h"

#include <QList>
#include <QObject>
#include <QSet>
#include <QUuid>
#include <optional>

// The chat history: the index of saved chats and the chat the panel shows. The only writer of the
// threads folder. Lives on the GUI thread; every write goes through the storage queue, and a chat
// is read and repaired off the GUI thread when it is loaded. Temporary chats, and chats without
// messages, exist only as the active chat.
class ThreadStore : public QObject {
    Q_OBJECT
    Q_PROPERTY(QList<ThreadIndexEntry> index READ index NOTIFY indexChanged)
    Q_PROPERTY(
        std::optional<ChatThread> activeThread READ activeThread WRITE setActiveThread NOTIFY activeThreadChanged)

public:
    explicit ThreadStore(QObject *parent = nullptr);

    // Saved chats, newest first.
    const QList<ThreadIndexEntry> &index() const
    {
        return m_index;
    }
    const std::optional<ChatThread> &activeThread() const
    {
        return m_activeThread;
    }
    // A chat put in place by its users; a load still pending no longer replaces it.
    void setActiveThread(std::optional<ChatThread> thread);

    // Reads the index file, dropping chats without messages, then checks it against the threads
    // folder off the GUI thread: chats with a file but no entry (a write cut short) are added,
    // entries without a file dropped, and the index written once. An index that does not read is
    // set aside and rebuilt the same way from the chat files; it fills when the rebuild ends,
    // and is not written before, so that it never lists a new chat alone.
    void loadIndex();
    // The index is being checked against the folder; indexChecked() tells the end.
    bool isCheckingIndex() const
    {
        return m_checking.has_value();
    }
    // Makes a new empty chat the active chat; nothing is written until its first message.
    ChatThread newThread();
    // Reads, repairs and activates a saved chat in the background; returns at once. Only the
    // latest request may change the active chat: a later load, new chat, assignment or deletion
    // makes a pending load stale, and so does a save of the chat being loaded, whose file the
    // load may have read before that save.
    void loadThread(const QUuid &id);
    // Writes a chat with messages and its index entry; a temporary or empty chat only replaces
    // the active chat of the same id.
    void save(const ChatThread &thread);
    // Renames a saved chat in the index, its file and the active chat; blank titles are ignored.
    void rename(const QUuid &id, const QString &title);
    // Deletes a chat's file, its attachments and its index entry, and clears it if active.
    void deleteThread(const QUuid &id);
    // Appends to the active chat, starting one if there is none, and saves it. Returns the chat
    // as saved, before its automatic title.
    ChatThread append(const StoredMessage &message);

Q_SIGNALS:
    void indexChanged();
    void activeThreadChanged();
    void indexChecked();

private:
    // What happened to the index while the folder was being read.
    struct IndexCheck {
        QSet<QUuid> listed;  // the entries the check started from
        QSet<QUuid> saved;  // chats written since, whose entries are current whatever the scan saw
        QSet<QUuid> deleted;  // chats deleted since, which the scan may still have found
        bool holdWrites = false;  // the index did not read: write none until it is complete
        bool writeWanted = false;
    };

    void checkIndexAgainstFolder(QSet<QUuid> listed, bool holdWrites);
    void finishIndexCheck(ThreadFiles::FolderScan scan);
    void finishLoad(ChatThread thread, quint64 request);
    void publishActive(std::optional<ChatThread> thread);
    void forgetPendingLoads()
    {
        ++m_loadRequest;
        m_loading.reset();
    }
    void setIndex(QList<ThreadIndexEntry> index);
    void writeIndex();
    bool isActive(const QUuid &id) const
    {
        return m_activeThread && m_activeThread->id == id;
    }

    QList<ThreadIndexEntry> m_index;
    std::optional<ChatThread> m_activeThread;
    quint64 m_loadRequest = 0;
    std::optional<QUuid> m_loading;  // the chat of the pending load, if any
    std::optional<IndexCheck> m_checking;
};
