// The files Velnora stores, as an older version or a damaged disk may have left them: a chat, the
// chat index, custom_tools.json, memories.json and knowledge/index.json. What reads must write
// back to something that reads again to the same value, or a save would change what was stored.
#include "chatthread.h"
#include "customtoolspec.h"
#include "knowledgebase.h"
#include "memory.h"
#include "threadindexentry.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <cstdio>
#include <cstdlib>

namespace {

[[noreturn]] void fail(const char *what)
{
    std::fprintf(stderr, "property broken: %s\n", what);
    std::abort();
}

// Writes an array in the form the list readers take. Compact text is enough, as the checks compare
// what is read and not how it is laid out.
QByteArray bytesOf(const QJsonArray &array)
{
    return QJsonDocument(array).toJson(QJsonDocument::Compact);
}

// Only input the reader accepts is held to the rule; a refusal ends the check quietly. The same
// holds for the other checks here.
void checkThread(const QByteArray &bytes)
{
    const std::optional<ChatThread> thread = ChatThread::fromBytes(bytes);
    if (!thread)
        return;
    const QJsonObject written = toJson(*thread);
    const std::optional<ChatThread> again = ChatThread::fromBytes(QJsonDocument(written).toJson());
    if (!again)
        fail("a chat that was read does not read again once written");
    // The reference is the first written form, not the input. Reading may therefore normalize a
    // damaged chat once, but a second pass over the result must change nothing.
    if (toJson(*again) != written)
        fail("a chat changes when written and read again");
}

void checkIndex(const QByteArray &bytes)
{
    const std::optional<QList<ThreadIndexEntry>> entries = ThreadIndexEntry::listFromBytes(bytes);
    if (!entries)
        return;
    const QJsonArray written = toJson(*entries);
    const std::optional<QList<ThreadIndexEntry>> again = ThreadIndexEntry::listFromBytes(bytesOf(written));
    // The test for a missing value comes first, because toJson needs the list that again holds.
    if (!again || toJson(*again) != written)
        fail("the chat index changes when written and read again");
}

void checkCustomTools(const QByteArray &bytes)
{
    const std::optional<QList<CustomToolSpec>> specs = CustomToolSpec::listFromBytes(bytes);
    if (!specs)
        return;
    // Two optionals are compared, so one test covers both failures: a second read that gives
    // nothing differs from specs, which holds a list here, and so does a list with other contents.
    if (CustomToolSpec::listFromBytes(bytesOf(toJson(*specs))) != specs)
        fail("custom tools change when written and read again");
}

void checkMemories(const QByteArray &bytes)
{
    const std::optional<QList<Memory>> memories = Memory::listFromBytes(bytes);
    if (!memories)
        return;
    const QJsonArray written = toJson(*memories);
    const std::optional<QList<Memory>> again = Memory::listFromBytes(bytesOf(written));
    if (!again || toJson(*again) != written)
        fail("memories change when written and read again");
}

void checkKnowledgeBases(const QByteArray &bytes)
{
    const std::optional<KnowledgeBaseList::Decoded> decoded = KnowledgeBaseList::decode(bytes);
    if (!decoded)
        return;
    const std::optional<KnowledgeBaseList::Decoded> again = KnowledgeBaseList::decode(bytesOf(toJson(decoded->bases)));
    // Whatever the first decode skipped is not held against it. What is written afterwards holds
    // only the bases that were decoded, so the second decode must skip nothing and give equal
    // bases.
    if (!again || again->skipped || again->bases != decoded->bases)
        fail("knowledge bases change when written and read again");
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    // The constructor copies the bytes, so the checks work on their own buffer and not on the
    // fuzzer's.
    const QByteArray bytes(reinterpret_cast<const char *>(data), qsizetype(size));
    checkThread(bytes);
    checkIndex(bytes);
    checkCustomTools(bytes);
    checkMemories(bytes);
    checkKnowledgeBases(bytes);
    return 0;
}
