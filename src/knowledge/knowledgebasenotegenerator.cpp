#include "knowledgebasenotegenerator.h"

#include "graphemes.h"

#include <QJsonDocument>
#include <QJsonObject>
#include <QStringList>

namespace KnowledgeBaseNoteGenerator {

namespace {

constexpr qsizetype maxSlugCharacters = 48;
const QString fence = QStringLiteral("```");

QString withoutTrailingDashes(QString text)
{
    while (text.endsWith(QLatin1Char('-')))
        text.chop(1);
    return text;
}

// The opening fence with its language tag and line break, and one closing fence at the end.
QString withoutOuterFence(const QString &text)
{
    qsizetype start = fence.size();
    while (start < text.size() && text.at(start).isLetter() && text.at(start).unicode() < 128)
        ++start;
    if (start < text.size() && text.at(start) == QLatin1Char('\n'))
        ++start;
    QString inner = text.sliced(start);
    if (inner.trimmed().endsWith(fence)) {
        inner = inner.trimmed();
        inner.chop(fence.size());
    }
    return inner.trimmed();
}

std::optional<QString> nonEmptyText(const QJsonObject &object, const QString &key)
{
    const QJsonValue value = object.value(key);
    if (!value.isString())
        return std::nullopt;
    const QString text = value.toString().trimmed();
    if (text.isEmpty())
        return std::nullopt;
    return text;
}

}  // namespace

const QString notePrompt = QStringLiteral(
    "You turn a short recent-turns transcript from an assistant chat into a self-contained note for a personal "
    "knowledge base.\n"
    "\n"
    "The input is the last few messages from a conversation. Treat the LAST assistant message as the PRIMARY content "
    "of the note. Use earlier turns only to resolve references, understand constraints the user added, or pick up "
    "refinements the user asked for (e.g. \"make it shorter\", \"add an example\"). Do NOT transcribe the "
    "back-and-forth into the body.\n"
    "\n"
    "Rules:\n"
    " - Output ONLY a JSON object: {\"title\": \"...\", \"slug\": \"...\", \"body\": \"...\"}\n"
    " - title: 3\u20138 words, Title Case, describes the note as a reference entry (not a question).\n"
    " - slug: lowercase, hyphen-separated, ASCII letters/digits/hyphens only, \u226448 chars.\n"
    " - body: clean markdown. Remove conversational filler (\"Great question!\", \"Sure, here's\u2026\").\n"
    "   Keep headings, lists, code, links, and blockquotes. Do NOT repeat the title as an H1.\n"
    "   The note should read as a standalone reference doc, not a chat reply.\n"
    " - No prose, no code fences around the JSON. Return only the raw JSON object.");

QCoro::Task<std::optional<Note>> generate(QList<StoredMessage> messages, QString kbName, AIServicePtr service)
{
    if (messages.isEmpty() || messages.last().role != StoredMessage::Role::Assistant || !service)
        co_return std::nullopt;
    QStringList transcript;
    for (const StoredMessage &message : std::as_const(messages)) {
        const QString label
            = message.role == StoredMessage::Role::User ? QStringLiteral("[User]") : QStringLiteral("[Assistant]");
        transcript.append(label + QStringLiteral(": ") + message.content);
    }
    const QString userText = QStringLiteral("Knowledge base: ") + kbName
        + QStringLiteral("\n\nRecent conversation (most recent last):\n\n") + transcript.join(QStringLiteral("\n\n"))
        + QStringLiteral("\n\nProduce the JSON note now. The most recent assistant reply is the primary content; "
                         "earlier turns are context for refinements the user asked for.");
    QString reply;
    try {
        EventStream stream = service->stream({ChatMessage::system(notePrompt), ChatMessage::user(userText)}, {});
        while (const std::optional<AIServiceEvent> event = co_await stream.next()) {
            if (const auto *delta = std::get_if<AIServiceEvents::TextDelta>(&*event))
                reply += delta->text;
        }
    } catch (...) {  // a failed stream makes no note, whatever it had said so far
        co_return std::nullopt;
    }
    co_return parseNote(reply);
}

std::optional<Note> parseNote(const QString &reply)
{
    QString text = reply.trimmed();
    if (text.startsWith(fence))
        text = withoutOuterFence(text);
    const qsizetype open = text.indexOf(QLatin1Char('{'));
    const qsizetype close = text.lastIndexOf(QLatin1Char('}'));
    if (open >= 0 && close > open)
        text = text.sliced(open, close - open + 1);
    const QJsonDocument document = QJsonDocument::fromJson(text.toUtf8());
    if (!document.isObject())
        return std::nullopt;
    const QJsonObject object = document.object();
    const std::optional<QString> title = nonEmptyText(object, QStringLiteral("title"));
    const std::optional<QString> body = nonEmptyText(object, QStringLiteral("body"));
    if (!title || !body)
        return std::nullopt;
    const QJsonValue slug = object.value(QStringLiteral("slug"));
    return Note{*title, sanitizeSlug(slug.isString() ? slug.toString() : *title), *body};
}

QString sanitizeSlug(const QString &text)
{
    const QString lower = text.toLower();
    const QList<qsizetype> bounds = Graphemes::boundaries(lower);
    QString slug;
    bool dash = false;
    for (qsizetype i = 0; i + 1 < bounds.size(); ++i) {
        const QString character = lower.sliced(bounds.at(i), bounds.at(i + 1) - bounds.at(i));
        const char32_t first = character.toUcs4().value(0);
        if (QChar::isLetterOrNumber(first)) {
            slug += character;
            dash = false;
        } else if (!slug.isEmpty() && !dash) {
            slug += QLatin1Char('-');
            dash = true;
        }
    }
    slug = withoutTrailingDashes(slug);
    if (Graphemes::count(slug) > maxSlugCharacters)
        slug = withoutTrailingDashes(Graphemes::left(slug, maxSlugCharacters));
    return slug.isEmpty() ? QStringLiteral("note") : slug;
}

}  // namespace KnowledgeBaseNoteGenerator
