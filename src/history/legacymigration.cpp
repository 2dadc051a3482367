/*
 * Shrinks oversized or leftover message text in place, one thread at a time. For each message the
 * tool output rule runs first, and the archive rule only if that one changed nothing. Both measure
 * text in graphemes, not UTF-16 units. The result tells the caller whether the chat file has to be
 * written again.
 */
#include "legacymigration.h"

#include "apppaths.h"
#include "graphemes.h"
#include "jsonobjectreader.h"
#include "jsonwriter.h"

namespace {

constexpr qsizetype labelEndLimit = 63;  // the "]" must be among the first 64 characters
constexpr qsizetype oversizeLimit = 100000;
constexpr qsizetype keptWhenOversized = 8000;

bool cutToolOutput(StoredMessage &message)
{
    if (message.toolResults.isEmpty())
        return false;
    const QString &content = message.content;
    // The label and the two characters after it are all this rule looks at.
    const auto bounds = Graphemes::boundaries(content, labelEndLimit + 3);
    // Offsets enclose the characters, so there is one more of them than characters. 63 + 3 = 66
    // are requested: indexes 0 to 63 for the bracket, 64 and 65 for what follows.
    const qsizetype counted = bounds.size() - 1;
    auto character = [&](qsizetype i) { return QStringView(content).mid(bounds[i], bounds[i + 1] - bounds[i]); };
    if (counted == 0 || character(0) != QLatin1String("["))
        return false;
    for (qsizetype i = 1; i < counted && i <= labelEndLimit; ++i) {
        if (character(i) != QLatin1String("]"))
            continue;
        // Only the first "]" decides. "[ab]" has it at 3 with 4 characters counted, and 3 + 2 >= 4
        // leaves it alone.
        if (i + 2 >= counted)
            return false;
        message.content = content.left(bounds[i + 1]);
        return true;
    }
    return false;
}

bool archiveOversized(StoredMessage &message)
{
    // A grapheme takes at least one UTF-16 unit, so a small size() settles it without the slower
    // count.
    if (message.content.size() <= oversizeLimit || Graphemes::count(message.content) <= oversizeLimit)
        return false;
    const QString name = JsonObjectReader::uuidText(message.id) + QStringLiteral("-original.txt");
    if (!JsonWriter::writeFileNow(AppPaths::attachments() + QLatin1Char('/') + name, message.content.toUtf8()))
        return false;  // keep it whole: the text beyond the cut would exist nowhere else
    message.content = Graphemes::left(message.content, keptWhenOversized)
        + QStringLiteral("\n\n\u2026 (legacy oversized message archived to ") + name + QLatin1Char(')');
    return true;
}

}  // namespace

bool migrateLegacyMessage(StoredMessage &message)
{
    return cutToolOutput(message) || archiveOversized(message);
}

bool migrateLegacyThread(ChatThread &thread)
{
    bool changed = false;
    // The call stands left of ||, so it still runs after an earlier message has changed.
    for (StoredMessage &message : thread.messages)
        changed = migrateLegacyMessage(message) || changed;
    return changed;
}
