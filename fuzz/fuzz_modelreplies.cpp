// The small model replies read as data: suggestions and follow-up questions, a note for a
// knowledge base, the wiki tools' arguments and the filters and fields the model gives Frappe.
#include "followupquestions.h"
#include "frappeclient.h"
#include "graphemes.h"
#include "knowledgebasenotegenerator.h"
#include "suggestionreply.h"
#include "wikitoolinput.h"

#include <QJsonDocument>
#include <cstdio>
#include <cstdlib>

namespace {

[[noreturn]] void fail(const char *what, const QString &detail = QString())
{
    std::fprintf(stderr, "property broken: %s %s\n", what, detail.toUtf8().constData());
    std::abort();
}

// `limit` is an upper bound only; a shorter or empty list passes, since a reply may hold nothing
// usable.
void checkList(const QStringList &items, qsizetype limit)
{
    if (items.size() > limit)
        fail("more items than asked for");
    for (const QString &item : items) {
        if (item.isEmpty() || item != item.trimmed())
            fail("an item blank or not trimmed", item);
    }
}

// An object or a text that does not parse gives false; an empty array gives true.
bool isJsonArray(const QString &text)
{
    QJsonParseError error;
    const QJsonDocument document = QJsonDocument::fromJson(text.toUtf8(), &error);
    return error.error == QJsonParseError::NoError && document.isArray();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    // One text is tried as every kind of reply, as each parser must cope with input meant for
    // another.
    const QString reply = QString::fromUtf8(reinterpret_cast<const char *>(data), qsizetype(size));

    checkList(SuggestionReply::parseStringArray(reply, 5), 5);
    checkList(parseSuggestedQuestions(reply), FollowUpQuestions::maximumQuestions);

    (void)KnowledgeBaseNoteGenerator::parseNote(reply);
    // Even an empty reply must give a name. The limit counts graphemes, so an accented letter made
    // of two code points counts once. Without a slash or a leading dot the slug can neither name
    // another folder nor a hidden file.
    const QString slug = KnowledgeBaseNoteGenerator::sanitizeSlug(reply);
    if (slug.isEmpty() || Graphemes::count(slug) > 48 || slug.contains(QLatin1Char('/'))
        || slug.startsWith(QLatin1Char('.')))
        fail("a slug that is no safe file-name stem", slug);

    // Looking up a path and a line may find nothing; the values are dropped, as only a crash would
    // matter here.
    if (const std::optional<WikiToolInput> input = WikiToolInput::parse(reply)) {
        (void)input->text(QStringLiteral("path"));
        (void)input->integer(QStringLiteral("line"));
    }

    // Either read as a JSON list, or passed on as the model wrote it.
    const QString given = FrappeClient::unwrapJSONString(reply.trimmed()).value_or(reply.trimmed());
    // Three results pass: none at all, the text exactly as given, or a JSON array. Anything else
    // means the text was changed into something that is not a list.
    const std::optional<QString> filters = FrappeClient::normalizedFilters(reply);
    if (filters && *filters != given && !isJsonArray(*filters))
        fail("normalised filters that are no JSON list", *filters);
    const std::optional<QString> fields = FrappeClient::normalizedFields(reply);
    if (fields && *fields != given && !isJsonArray(*fields))
        fail("normalised fields that are no JSON list", *fields);
    (void)FrappeClient::unwrapJSONString(reply);
    return 0;
}
