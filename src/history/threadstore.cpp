#include "threadstore.h"

#include "apppaths.h"
#include "jsoncoding.h"
#include "jsonwriter.h"
#include "legacymigration.h"
#include "renderwarmup.h"
#include "threadfiles.h"

#include <QCoreApplication>
#include <QFile>
#include <QPointer>
#include <QThreadPool>
#include <algorithm>

namespace {

void sortNewestFirst(QList<ThreadIndexEntry> &entries)
{
    std::stable_sort(entries.begin(), entries.end(),
                     [](const ThreadIndexEntry &a, const ThreadIndexEntry &b) { return a.updatedAt > b.updatedAt; });
}

// The index stays sorted, newest first, so a saved chat's entry only has to move to its place:
// the same order a stable sort gives after replacing the entry in place, or inserting a new one at
// the front, without sorting thousands of entries on the GUI thread at every message.
void placeEntry(QList<ThreadIndexEntry> &index, ThreadIndexEntry entry)
{
    qsizetype position = 0;  // where the entry stood; a new one counts as standing in front
    const auto existing
        = std::find_if(index.cbegin(), index.cend(), [&](const ThreadIndexEntry &e) { return e.id == entry.id; });
    if (existing != index.cend()) {
        position = existing - index.cbegin();
        index.removeAt(position);
    }
    qsizetype target = 0;
    while (target < index.size()
           && (index.at(target).updatedAt > entry.updatedAt
               || (index.at(target).updatedAt == entry.updatedAt && target < position)))
        ++target;
    index.insert(target, std::move(entry));
}

void writeChatNow(const ChatThread &thread)
{
    JsonWriter::writeFileNow(AppPaths::threadFile(thread.id), JsonCoding::encode(toJson(thread)));
}

}  // namespace

ThreadStore::ThreadStore(QObject *parent) : QObject(parent)
{
    loadIndex();
}

void ThreadStore::setActiveThread(std::optional<ChatThread> thread)
{
    forgetPendingLoads();
    publishActive(std::move(thread));
}

void ThreadStore::publishActive(std::optional<ChatThread> thread)
{
    m_activeThread = std::move(thread);
    Q_EMIT activeThreadChanged();
}

void ThreadStore::setIndex(QList<ThreadIndexEntry> index)
{
    m_index = std::move(index);
    Q_EMIT indexChanged();
}

void ThreadStore::writeIndex()
{
    writeJSONAsync(m_index, AppPaths::threadIndexFile());
}

void ThreadStore::loadIndex()
{
    const QString path = AppPaths::threadIndexFile();
    std::optional<QList<ThreadIndexEntry>> stored;
    QFile file(path);
    const bool exists = file.exists();
    if (file.open(QIODevice::ReadOnly))
        stored = ThreadIndexEntry::listFromBytes(file.readAll());

    if (!stored) {
        // Writing an index of the next saved chat alone would drop every other chat from the
        // lists; rebuild it from the chat files instead, keeping the unreadable one aside.
        if (exists) {
            JsonWriter::moveAsideAsync(
                path, [](const QByteArray &bytes) { return ThreadIndexEntry::listFromBytes(bytes).has_value(); });
        }
        QList<ThreadIndexEntry> rebuilt = ThreadFiles::indexFromChatFiles();
        if (rebuilt.isEmpty())
            return;
        setIndex(std::move(rebuilt));
        writeIndex();
        return;
    }

    QList<ThreadIndexEntry> kept;
    QList<QUuid> empty;
    kept.reserve(stored->size());
    for (const ThreadIndexEntry &entry : std::as_const(*stored)) {
        if (entry.messageCount >= 1)
            kept.append(entry);
        else if (entry.messageCount == 0)
            empty.append(entry.id);
    }
    const bool dropped = kept.size() != stored->size();
    sortNewestFirst(kept);
    setIndex(std::move(kept));
    if (!dropped)
        return;
    for (const QUuid &id : std::as_const(empty))
        deleteThreadFile(id);
    writeIndex();
}

ChatThread ThreadStore::newThread()
{
    ChatThread thread = ChatThread::make();
    setActiveThread(thread);
    return thread;
}

void ThreadStore::loadThread(const QUuid &id)
{
    forgetPendingLoads();
    const quint64 request = m_loadRequest;
    QPointer<ThreadStore> self(this);
    // Reading on the storage queue sees every save submitted before the load.
    storageQueue().submit([self, id, request] {
        std::optional<ChatThread> thread = ThreadFiles::read(id, ThreadFiles::Unreadable::SetAside);
        if (!thread)
            return;
        if (migrateLegacyThread(*thread))
            writeChatNow(*thread);
        QMetaObject::invokeMethod(
            QCoreApplication::instance(),
            [self, thread = std::move(*thread), request]() mutable {
                if (self)
                    self->finishLoad(std::move(thread), request);
            },
            Qt::QueuedConnection);
    });
}

void ThreadStore::finishLoad(ChatThread thread, quint64 request)
{
    if (request != m_loadRequest)
        return;  // the user has picked, started or deleted a chat since
    publishActive(thread);
    QThreadPool::globalInstance()->start([thread = std::move(thread)] { warmRenderCache(thread); });
}

void ThreadStore::save(const ChatThread &thread)
{
    if (thread.isTemporary || thread.messages.isEmpty()) {
        if (isActive(thread.id))
            publishActive(thread);
        return;
    }
    ChatThread titled = thread;
    titled.autoTitle();
    writeJSONAsync(titled, AppPaths::threadFile(titled.id));

    QList<ThreadIndexEntry> index = std::move(m_index);
    placeEntry(index, ThreadIndexEntry::of(titled));
    setIndex(std::move(index));
    writeIndex();  // after the chat file, so the index never lists a chat before its file is written

    if (isActive(titled.id))
        publishActive(std::move(titled));
}

void ThreadStore::rename(const QUuid &id, const QString &title)
{
    const QString trimmed = title.trimmed();
    if (trimmed.isEmpty())
        return;
    const auto entry
        = std::find_if(m_index.begin(), m_index.end(), [&](const ThreadIndexEntry &e) { return e.id == id; });
    if (entry != m_index.end()) {
        entry->title = trimmed;
        Q_EMIT indexChanged();
        writeIndex();
    }
    // The active chat is renamed here, so that a save right after the rename keeps the new
    // title. A temporary or empty chat has no file and keeps its title.
    if (isActive(id) && !m_activeThread->isTemporary && !m_activeThread->messages.isEmpty()) {
        m_activeThread->title = trimmed;
        Q_EMIT activeThreadChanged();
    }
    // One read-modify-write job, behind every write of this chat submitted before it.
    storageQueue().submit([id, trimmed] {
        std::optional<ChatThread> thread = ThreadFiles::read(id, ThreadFiles::Unreadable::SetAside);
        if (!thread)
            return;
        thread->title = trimmed;
        writeChatNow(*thread);
    });
}

void ThreadStore::deleteThread(const QUuid &id)
{
    // A pending load of this chat would bring it back and let the next message rewrite it.
    forgetPendingLoads();
    storageQueue().submit([id] {
        if (const auto thread = ThreadFiles::read(id, ThreadFiles::Unreadable::Leave))
            ThreadFiles::removeAttachments(*thread);
    });
    deleteThreadFile(id);
    QList<ThreadIndexEntry> index = std::move(m_index);
    index.removeIf([&](const ThreadIndexEntry &e) { return e.id == id; });
    setIndex(std::move(index));
    writeIndex();
    if (isActive(id))
        publishActive(std::nullopt);
}

ChatThread ThreadStore::append(const StoredMessage &message)
{
    ChatThread thread = m_activeThread ? *m_activeThread : newThread();
    thread.messages.append(message);
    thread.updatedAt = QDateTime::currentDateTimeUtc();
    save(thread);
    return thread;
}
