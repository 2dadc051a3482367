// The knowledge store's wiki runs: a build of the active base's wiki and its updates after
// answers, one after another per base, and the status texts they leave for the views.

#include "clock.h"
#include "graphemes.h"
#include "knowledgestore.h"
#include "settingsstore.h"
#include "wikiingestservice.h"
#include "wikirunqueue.h"
#include "wikiupdateservice.h"

#include <QFileInfo>
#include <QPointer>
#include <algorithm>

namespace {

// Shorter answers teach the wiki nothing worth a model's time.
constexpr qsizetype longestAnswerLeftAlone = 150;
// How long the last status of an update stays up before clearWikiUpdateStatusLater removes it.
constexpr std::chrono::seconds updateStatusShown{4};

// The next event of a run, none at its end; a run that broke off has ended too.
template <typename Event>
QCoro::Task<std::optional<Event>> nextEvent(channel::Receiver<Event> &events)
{
    // An exception ends the loop of the caller just as a normal end of the stream does, so the
    // closing steps behind that loop still run. Otherwise a build that threw would leave
    // m_isWikiBuilding set, and buildWiki would refuse every later call.
    try {
        co_return co_await events.next();
    } catch (...) {
        co_return std::nullopt;
    }
}

// One page gives "1 page written"; 0 and 2 both take the plural "s".
QString doneText(int pages)
{
    return QStringLiteral("Done \u2014 %1 page%2 written").arg(pages).arg(pages == 1 ? "" : "s");
}

}  // namespace

// Without an id the active base is built. An id that is not in m_bases leaves base empty, and the
// call then does nothing.
void KnowledgeStore::buildWiki(SettingsStore &settings, std::optional<QUuid> baseId)
{
    std::optional<KnowledgeBase> base;
    if (!baseId)
        base = activeKB();
    else if (const auto found
             = std::find_if(m_bases.cbegin(), m_bases.cend(), [&](const KnowledgeBase &b) { return b.id == *baseId; });
             found != m_bases.cend())
        base = *found;
    // The flag belongs to the store, not to a base: while one base is being built, a build of
    // another is turned away too.
    if (!base || m_isWikiBuilding)
        return;
    m_wikiBuildFailed = false;
    // Set before the run is enqueued, so that a second call is refused even while the first still
    // waits for its turn.
    setWikiBuilding(true);
    // The index file serves as the sign that the base already has a wiki; it only changes the
    // wording here, whereas updateWiki does nothing without it.
    setWikiBuildProgress(QFileInfo::exists(WikiIngestService::indexURL(base->id, m_directory))
                             ? QStringLiteral("Rebuilding wiki\u2026")
                             : QStringLiteral("Building wiki\u2026"));
    // The pages of the previous build are dropped, and the signal is sent only if there were some.
    if (!m_wikiBuildPagesWritten.isEmpty()) {
        m_wikiBuildPagesWritten.clear();
        Q_EMIT wikiBuildPagesWrittenChanged();
    }
    // The run keeps the model that was chosen when it was asked for.
    const AIServicePtr service = settings.makeService();
    // The run gets its own copy of the base, since the entry in m_bases may change or go before
    // the queue reaches it.
    const KnowledgeBase built = *base;
    m_wikiRuns->enqueue(built.id,
                        [this, built, service](CancelToken token) { return runWikiBuild(built, service, token); });
}

void KnowledgeStore::updateWiki(const QString &question, const QString &answer, SettingsStore &settings)
{
    const std::optional<KnowledgeBase> base = activeKB();
    // A base gets a wiki only from a build.
    if (!base || !QFileInfo::exists(WikiIngestService::indexURL(base->id, m_directory)))
        return;
    // The length is counted in graphemes, and the limit itself is still left alone: 150 does
    // nothing, 151 starts an update.
    if (Graphemes::count(answer) <= longestAnswerLeftAlone)
        return;
    const AIServicePtr service = settings.makeService();
    const KnowledgeBase updated = *base;
    // Question, answer and base are captured by value because the run can start after the
    // references passed to this call are gone.
    m_wikiRuns->enqueue(updated.id, [this, updated, question, answer, service](CancelToken token) {
        return runWikiUpdate(updated, question, answer, service, token);
    });
}

// Carries the events of one build into the store's state until the stream ends. The parameters are
// taken by value so that they live in the coroutine through each suspension.
QCoro::Task<> KnowledgeStore::runWikiBuild(KnowledgeBase base, AIServicePtr service, CancelToken token)
{
    // The store can be destroyed while the coroutine is suspended. The pointer then turns null,
    // and it has to be checked after each co_await before a member is touched.
    const QPointer<KnowledgeStore> self(this);
    const WikiIngestService builder(std::move(service), WikiIngestService::Environment{m_index, m_directory});
    WikiProgressStream events = builder.build(base, token);
    for (;;) {
        const std::optional<WikiProgress> event = co_await nextEvent(events);
        if (!self)
            co_return;
        if (!event)
            break;
        switch (event->kind) {
        case WikiProgress::Kind::status:
            setWikiBuildProgress(event->text);
            break;
        case WikiProgress::Kind::pageWritten:
            m_wikiBuildPagesWritten.append(event->text);
            Q_EMIT wikiBuildPagesWrittenChanged();
            break;
        // The break leaves only the switch; the loop goes on reading until the stream has ended.
        case WikiProgress::Kind::completed:
            setWikiBuildProgress(doneText(event->count));
            setWikiBuilding(false);
            // The finished wiki changes what the base offers, so the context block is rebuilt on
            // success, not after a failure.
            rebuildContextBlock();
            break;
        case WikiProgress::Kind::failed:
            m_wikiBuildFailed = true;
            setWikiBuildProgress(QStringLiteral("Error: ") + event->text);
            setWikiBuilding(false);
            break;
        }
    }
    // Covers a run that ended without a completed or failed event. After either of those it
    // changes nothing, since the setter ignores an equal value.
    setWikiBuilding(false);
}

// Works like runWikiBuild, with the same check of self after each event, but shows its state in a
// short-lived status instead of the build flag and progress text.
QCoro::Task<> KnowledgeStore::runWikiUpdate(KnowledgeBase base, QString question, QString answer, AIServicePtr service,
                                            CancelToken token)
{
    const QPointer<KnowledgeStore> self(this);
    const WikiUpdateService updater(std::move(service), WikiIngestService::Environment{m_index, m_directory});
    WikiUpdateProgressStream events = updater.update(base, question, answer, token);
    for (;;) {
        const std::optional<WikiUpdateProgress> event = co_await nextEvent(events);
        if (!self)
            co_return;
        if (!event)
            break;
        switch (event->kind) {
        // The first look at the answer shows nothing; a status appears only from verifying on.
        case WikiUpdateProgress::Kind::checking:
            break;
        case WikiUpdateProgress::Kind::verifying:
            setWikiUpdateStatus(event->text);
            break;
        case WikiUpdateProgress::Kind::updated:
            setWikiUpdateStatus(QStringLiteral("Wiki: updated \"") + event->text + QLatin1Char('"'));
            rebuildContextBlock();
            break;
        case WikiUpdateProgress::Kind::noUpdate:
        case WikiUpdateProgress::Kind::failed:
            // A failed update is not news to the user.
            setWikiUpdateStatus(std::nullopt);
            break;
        }
    }
    // Reached with a status after an update, or when the stream broke off during verifying. The
    // clearing is not awaited, so this run ends at once instead of lasting four seconds longer.
    if (m_wikiUpdateStatus)
        clearWikiUpdateStatusLater();
}

QCoro::Task<> KnowledgeStore::clearWikiUpdateStatusLater()
{
    const QPointer<KnowledgeStore> self(this);
    // The copy keeps the clock alive through the sleep even if the store, and m_clock with it, is
    // destroyed meanwhile.
    const std::shared_ptr<Clock> clock = m_clock;
    co_await clock->sleep(updateStatusShown, CancelToken());
    if (self)
        setWikiUpdateStatus(std::nullopt);
}

void KnowledgeStore::setWikiBuilding(bool building)
{
    // Signals only on a real change, which lets runWikiBuild call this once more at its end
    // without a second signal.
    if (m_isWikiBuilding == building)
        return;
    m_isWikiBuilding = building;
    Q_EMIT isWikiBuildingChanged();
}

void KnowledgeStore::setWikiBuildProgress(const QString &progress)
{
    // A repeated status text from the stream causes no signal, so views are not refreshed for
    // nothing.
    if (m_wikiBuildProgress == progress)
        return;
    m_wikiBuildProgress = progress;
    Q_EMIT wikiBuildProgressChanged();
}
