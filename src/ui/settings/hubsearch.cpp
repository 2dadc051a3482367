/*
 * Waits for a pause in typing, then asks the hub in a coroutine. setQuery() leads to search(),
 * which raises m_generation and either clears the list or starts the timer; at its timeout ask()
 * awaits the hits and fills the results model if its generation is still current.
 */
#include "hubsearch.h"

#include "modelfit.h"
#include "modelhubsearch.h"
#include "ollamaservice.h"
#include "userdefaults.h"

#include <QCoroTask>

const QString HubSearch::baseURLKey = QStringLiteral("modelHubBaseURL");

HubSearch::HubSearch(QObject *parent) : QObject(parent), m_results(new HubResultsModel(this))
{
    m_pause.setSingleShot(true);
    m_pause.setTimerType(Qt::PreciseTimer);
    m_pause.setInterval(pauseMs);
    connect(&m_pause, &QTimer::timeout, this, [this] {
        // Dropping the returned task does not cancel the request: a QCoro task starts at once and
        // runs on without its handle.
        auto task = ask(m_generation, m_query.trimmed());
        Q_UNUSED(task);
    });
}

void HubSearch::setQuery(const QString &query)
{
    if (m_query == query)
        return;
    m_query = query;
    Q_EMIT queryChanged();
    search();
}

QString HubSearch::exactTag() const
{
    return ModelFit::looksLikeExactTag(m_query) ? m_query.trimmed() : QString();
}

bool HubSearch::showsNoResults() const
{
    return m_results->isEmpty() && m_query.trimmed().size() >= 2 && !m_searching;
}

void HubSearch::search()
{
    // Raised even when the query is too short to ask, so that a reply still under way cannot
    // refill the cleared list.
    ++m_generation;
    m_pause.stop();
    if (m_query.trimmed().size() < 2) {
        m_results->setResults({}, m_installedGB);
        m_searching = false;
        Q_EMIT stateChanged();
        return;
    }
    m_searching = true;
    Q_EMIT stateChanged();
    m_pause.start();
}

QString HubSearch::hubBaseURL() const
{
    if (!m_store)
        return {};
    return m_store->defaults().string(baseURLKey).value_or(ModelHubSearch::defaultBaseURL);
}

QCoro::Task<void> HubSearch::ask(quint64 generation, QString query)
{
    // This object may be destroyed during the await, so the guarded pointer has to be tested
    // before any member, m_generation included, is read.
    QPointer<HubSearch> self(this);
    const QList<HFModel> hits = co_await OllamaService::searchHuggingFace(query, hubBaseURL());
    if (!self || generation != m_generation)
        co_return;
    m_results->setResults(hits, m_installedGB);
    m_searching = false;
    Q_EMIT stateChanged();
}
