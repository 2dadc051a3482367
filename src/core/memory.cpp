/*
 * Converts memories between their struct form and JSON, one at a time or as a whole list. Reading
 * is all or nothing: a bad field rejects its memory, and a bad memory rejects the list. Writing
 * uses the same six field names that reading asks for, so the two sides must change together.
 */
#include "memory.h"

#include "jsoncoding.h"
#include "jsonobjectreader.h"

std::optional<Memory> Memory::fromJson(const QJsonValue &value)
{
    JsonObjectReader reader(value);
    Memory memory;
    memory.id = reader.uuid(QStringLiteral("id"));
    memory.content = reader.string(QStringLiteral("content"));
    // Stays optional until the check below, because a well-formed string may still name no
    // category.
    const auto category = MemoryCategories::fromRawValue(reader.string(QStringLiteral("category")));
    memory.createdAt = reader.date(QStringLiteral("createdAt"));
    memory.updatedAt = reader.date(QStringLiteral("updatedAt"));
    memory.accessCount = reader.integer(QStringLiteral("accessCount"));
    // One check covers all the reads above, so nothing from a partly read memory reaches the
    // caller.
    if (!reader.ok() || !category)
        return std::nullopt;
    memory.category = *category;
    return memory;
}

// An empty array gives an empty list, which differs from nullopt. With three elements of which the
// second fails, the result is nullopt, not a list of two.
std::optional<QList<Memory>> Memory::listFromBytes(const QByteArray &bytes)
{
    const auto json = JsonCoding::decode(bytes);
    if (!json || !json->isArray())
        return std::nullopt;
    QList<Memory> memories;
    for (const QJsonValue &element : json->toArray()) {
        auto memory = fromJson(element);
        if (!memory)
            return std::nullopt;
        memories.append(std::move(*memory));
    }
    return memories;
}

QJsonObject toJson(const Memory &memory)
{
    return {
        {QStringLiteral("id"), JsonObjectReader::uuidText(memory.id)},
        {QStringLiteral("content"), memory.content},
        {QStringLiteral("category"), MemoryCategories::rawValue(memory.category)},
        {QStringLiteral("createdAt"), JsonCoding::encodeDate(memory.createdAt)},
        {QStringLiteral("updatedAt"), JsonCoding::encodeDate(memory.updatedAt)},
        {QStringLiteral("accessCount"), memory.accessCount},
    };
}

// Keeps the list order, which listFromBytes restores on reading.
QJsonArray toJson(const QList<Memory> &memories)
{
    QJsonArray array;
    for (const Memory &memory : memories)
        array.append(toJson(memory));
    return array;
}
