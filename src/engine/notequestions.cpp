/*
 * Keeps the starter questions about the user's notes and has new ones made when the cached set
 * belongs to another day or to other bases. A load computes the signature and tries the cache; on
 * a miss it starts a coroutine that reads excerpts on a worker thread, asks the model, then
 * updates the list and the cache. The generating flag spans that whole run and keeps a second one
 * from starting.
 */
#include "notequestions.h"

#include "knowledgestore.h"
#include "notequestiongenerator.h"
#include "userdefaults.h"

#include <QCoroFuture>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QPointer>
#include <QtConcurrent>

#include <algorithm>

namespace {

struct CacheEntry {
    QString signature;
    QStringList questions;
};

// The entry as stored: a JSON object with the text "signature" and the list of texts
// "questions". None for any other shape.
std::optional<CacheEntry> decode(const std::optional<QByteArray> &bytes)
{
    if (!bytes)
        return std::nullopt;
    const QJsonDocument document = QJsonDocument::fromJson(*bytes);
    const QJsonValue signature = document.object().value(QStringLiteral("signature"));
    const QJsonValue questions = document.object().value(QStringLiteral("questions"));
    // Bytes that are not JSON give a document without an object, so they are refused here as well.
    if (!document.isObject() || !signature.isString() || !questions.isArray())
        return std::nullopt;
    CacheEntry entry{signature.toString(), {}};
    for (const QJsonValue &question : questions.toArray()) {
        // One element of another type refuses the whole entry instead of shortening the list.
        if (!question.isString())
            return std::nullopt;
        entry.questions.append(question.toString());
    }
    return entry;
}

}  // namespace

const QString NoteQuestions::cacheKey = QStringLiteral("Velnora.noteQuestions");

NoteQuestions::NoteQuestions(KnowledgeStore &knowledge, UserDefaults &defaults,
                             std::function<AIServicePtr()> makeService, std::function<QDateTime()> now, QObject *parent)
    : QObject(parent),
      m_knowledge(knowledge),
      m_defaults(defaults),
      m_makeService(std::move(makeService)),
      m_now(now ? std::move(now) : [] { return QDateTime::currentDateTime(); })
{}

QString NoteQuestions::signature(const QList<SearchIndex::Source> &sources, const QDate &day)
{
    QStringList ids;
    for (const SearchIndex::Source &source : sources)
        ids.append(source.id.toUpper());
    // Sorting makes the order of the bases irrelevant: ids B and A on 5 January 2026 give
    // "A,B|2026-01-05".
    std::sort(ids.begin(), ids.end());
    return ids.join(QLatin1Char(',')) + QLatin1Char('|') + day.toString(Qt::ISODate);
}

void NoteQuestions::load()
{
    const QList<SearchIndex::Source> sources = m_knowledge.searchSources();
    if (sources.isEmpty() || m_generating)
        return;
    const QString today = signature(sources, m_now().toLocalTime().date());
    if (const std::optional<QStringList> questions = cached(today)) {
        setQuestions(*questions);
        return;
    }
    // Set before the call because a QCoro coroutine runs at once until it first suspends. Set
    // afterwards, the flag could stay true after a run that ended without suspending.
    m_generating = true;
    generate(sources, today, m_makeService ? m_makeService() : nullptr);
}

QCoro::Task<> NoteQuestions::generate(QList<SearchIndex::Source> sources, QString signature, AIServicePtr service)
{
    const QPointer<NoteQuestions> self(this);
    // The worker gets a plain pointer, so the index must live until the read ends, even when this
    // object is gone by then.
    SearchIndex *index = &m_knowledge.searchIndex();
    // The index is read off the GUI thread; it serialises its database work itself.
    const auto read
        = [index, sources] { return index->recentExcerpts(sources, NoteQuestionGenerator::maximumExcerpts); };
    QFuture<QList<SearchIndex::RecentExcerpt>> reading = QtConcurrent::run(read);
    QList<SearchIndex::RecentExcerpt> excerpts = co_await reading;
    const QStringList questions = co_await NoteQuestionGenerator::generate(std::move(excerpts), std::move(service));
    // The object may have been destroyed during either wait, so no member may be touched before
    // this check.
    if (!self)
        co_return;
    m_generating = false;
    if (!questions.isEmpty()) {
        setQuestions(questions);
        // The signature is the one computed in load. A run that crosses midnight is stored under
        // the day it began, and the next load makes new questions.
        store(signature, questions);
    }
    Q_EMIT generationFinished();
}

std::optional<QStringList> NoteQuestions::cached(const QString &signature) const
{
    const std::optional<CacheEntry> entry = decode(m_defaults.data(cacheKey));
    if (!entry || entry->signature != signature)
        return std::nullopt;
    return entry->questions;
}

void NoteQuestions::store(const QString &signature, const QStringList &questions)
{
    // An entry that does not read is kept beside before it is replaced.
    if (m_defaults.contains(cacheKey) && !decode(m_defaults.data(cacheKey)))
        m_defaults.keepAside(cacheKey);
    const QJsonObject entry{{QStringLiteral("signature"), signature},
                            {QStringLiteral("questions"), QJsonArray::fromStringList(questions)}};
    m_defaults.setData(cacheKey, QJsonDocument(entry).toJson(QJsonDocument::Compact));
}

void NoteQuestions::setQuestions(const QStringList &questions)
{
    // An equal list sends no signal, so repeated loads from the cache do not disturb the views.
    if (m_questions == questions)
        return;
    m_questions = questions;
    Q_EMIT questionsChanged();
}
