#include "knowledgebase.h"

#include "jsoncoding.h"
#include "jsonobjectreader.h"

#include <QUrl>

QString KnowledgeBase::sourceId() const
{
    return JsonObjectReader::uuidText(id);
}

std::optional<KnowledgeBase> KnowledgeBase::fromJson(const QJsonValue &value)
{
    JsonObjectReader reader(value);
    KnowledgeBase base;
    base.id = reader.uuid(QStringLiteral("id"));
    base.name = reader.string(QStringLiteral("name"));
    base.sourcePath = reader.string(QStringLiteral("sourcePath"));
    const QUrl root(reader.string(QStringLiteral("rootURL")));
    base.isExtracted = reader.boolean(QStringLiteral("isExtracted"));
    const qint64 count = reader.integer(QStringLiteral("fileCount"));
    base.createdAt = reader.date(QStringLiteral("createdAt"));
    // A root that is no absolute path ("file:notes") would resolve against the working folder.
    // QDir would take ":notes" for an absolute resource path, hence the slash.
    if (!root.isLocalFile() || !root.toLocalFile().startsWith(u'/') || count < 0
        || count > std::numeric_limits<int>::max())
        reader.fail();
    if (!reader.ok())
        return std::nullopt;
    base.rootURL = root.toLocalFile();
    base.fileCount = int(count);
    return base;
}

QJsonObject toJson(const KnowledgeBase &base)
{
    return QJsonObject{
        {QStringLiteral("id"), base.sourceId()},
        {QStringLiteral("name"), base.name},
        {QStringLiteral("sourcePath"), base.sourcePath},
        {QStringLiteral("rootURL"), QUrl::fromLocalFile(base.rootURL).toString()},
        {QStringLiteral("isExtracted"), base.isExtracted},
        {QStringLiteral("fileCount"), base.fileCount},
        {QStringLiteral("createdAt"), JsonCoding::encodeDate(base.createdAt)},
    };
}

QJsonArray toJson(const QList<KnowledgeBase> &bases)
{
    QJsonArray array;
    for (const KnowledgeBase &base : bases)
        array.append(toJson(base));
    return array;
}

namespace KnowledgeBaseList {

std::optional<Decoded> decode(const QByteArray &bytes)
{
    const std::optional<QJsonValue> json = JsonCoding::decode(bytes);
    if (!json || !json->isArray())
        return std::nullopt;
    Decoded decoded;
    for (const QJsonValue &element : json->toArray()) {
        if (std::optional<KnowledgeBase> base = KnowledgeBase::fromJson(element))
            decoded.bases.append(std::move(*base));
        else
            decoded.skipped = true;
    }
    return decoded;
}

}  // namespace KnowledgeBaseList
