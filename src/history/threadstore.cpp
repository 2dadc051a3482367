#include "threadstore.h"

#include "apppaths.h"
#include "jsoncoding.h"
#include "jsonwriter.h"
#include "legacymigration.h"
#include "renderwarmup.h"

#include <QCoreApplication>
#include <QFile>
#include <QPointer>
#include <QThreadPool>
#include <algorithm>

namespace {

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
        // Saved without a new message, a chat dated in the future keeps sorting as when it was read.
        if (existing->updatedAt == entry.updatedAt)
            entry.readAt = existing->readAt;
        index.removeAt(position);
    }
    const QDateTime time = entry.sortTime();
    qsizetype target = 0;
    while (target < index.size()
           && (index.at(target).sortTime() > time || (index.at(target).sortTime() == time && target < position)))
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
    if (m_checking && m_checking->holdWrites) {
        m_checking->writeWanted = true;
        return;
    }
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
        // Until the rebuild ends, an index written for a save would hold that chat alone.
        checkIndexAgainstFolder({}, exists);
        return;
    }

    const QDateTime now = QDateTime::currentDateTimeUtc();
    QList<ThreadIndexEntry> kept;
    QList<QUuid> empty;
    QSet<QUuid> listed;
    kept.reserve(stored->size());
    for (ThreadIndexEntry &entry : *stored) {
        if (entry.messageCount >= 1) {
            entry.markRead(now);
            listed.insert(entry.id);
            kept.append(std::move(entry));
        } else if (entry.messageCount == 0) {
            empty.append(entry.id);
        }
    }
    const bool dropped = kept.size() != stored->size();
    ThreadFiles::sortNewestFirst(kept);
    setIndex(std::move(kept));
    if (dropped) {
        for (const QUuid &id : std::as_const(empty))
            deleteThreadFile(id);
        writeIndex();
    }
    checkIndexAgainstFolder(std::move(listed), false);
}

void ThreadStore::checkIndexAgainstFolder(QSet<QUuid> listed, bool holdWrites)
{
    m_checking = IndexCheck{listed, {}, {}, holdWrites, false};
    QPointer<ThreadStore> self(this);
    // Off the GUI thread and off the storage queue: reading a large folder of chats must neither
    // freeze the panel nor hold up the writes of the chat in use.
    QThreadPool::globalInstance()->start([self, listed = std::move(listed)] {
        ThreadFiles::FolderScan scan = ThreadFiles::scanFolder(listed);
        QMetaObject::invokeMethod(
            QCoreApplication::instance(),
            [self, scan = std::move(scan)]() mutable {
                if (self)
                    self->finishIndexCheck(std::move(scan));
            },
            Qt::QueuedConnection);
    });
}

void ThreadStore::finishIndexCheck(ThreadFiles::FolderScan scan)
{
    const IndexCheck check = std::move(*m_checking);
    m_checking.reset();

    QList<ThreadIndexEntry> index = m_index;
    // Entries whose file was gone when the folder was read; a chat saved since has one again.
    const qsizetype before = index.size();
    index.removeIf([&](const ThreadIndexEntry &entry) {
        return check.listed.contains(entry.id) && !scan.present.contains(entry.id) && !check.saved.contains(entry.id);
    });
    bool changed = index.size() != before;
    QSet<QUuid> current;
    for (const ThreadIndexEntry &entry : std::as_const(index))
        current.insert(entry.id);
    for (ThreadIndexEntry &found : scan.unlisted) {
        if (current.contains(found.id) || check.deleted.contains(found.id))
            continue;
        index.append(std::move(found));
        changed = true;
    }
    if (changed) {
        ThreadFiles::sortNewestFirst(index);
        setIndex(std::move(index));
    }
    if (changed || check.writeWanted)
        writeIndex();
    Q_EMIT indexChecked();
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
    m_loading = id;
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
        return;  // the user has picked, started or deleted a chat since, or saved this one
    m_loading.reset();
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
    // What a pending load of this chat read may be older than this.
    if (m_loading == thread.id)
        forgetPendingLoads();
    ChatThread titled = thread;
    titled.autoTitle();
    // A burst of appends, such as the results of one tool batch, writes a long chat once.
    writeLatestJSONAsync(titled, AppPaths::threadFile(titled.id));
    if (m_checking)
        m_checking->saved.insert(titled.id);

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
    if (m_checking)
        m_checking->deleted.insert(id);
    QList<ThreadIndexEntry> index = std::move(m_index);
    index.removeIf([&](const ThreadIndexEntry &e) { return e.id == id; });
    setIndex(std::move(index));
    // The index goes first: cut short in between, the chat is still there, listed again at the
    // next start, rather than its messages gone while the index still names it.
    writeIndex();
    storageQueue().submit([id] {
        const auto thread = ThreadFiles::read(id, ThreadFiles::Unreadable::Leave);
        QFile::remove(AppPaths::threadFile(id));
        if (thread)
            ThreadFiles::removeAttachments(*thread);
    });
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
