/*
 * Works out what the chats of a folder cost over a period, split into buckets and categories, and
 * hands the result to the page. load() gathers every input into one query and runs the static
 * computeUsage() with it on a pool thread; a watcher brings the result back to publish(), which
 * stores it and tells the listeners. Each load raises the generation number, and a result of an
 * older generation is dropped, so overlapping loads end with the newest one's result. The
 * computation works from its query, not from the model's members.
 */
#include "usagestatsmodel.h"

#include "apppaths.h"
#include "jsonobjectreader.h"
#include "pricingstore.h"

#include <QDir>
#include <QFutureWatcher>
#include <QHash>
#include <QSet>
#include <QtConcurrent/QtConcurrentRun>

#include <algorithm>
#include <utility>

namespace {

struct RangeEntry {
    UsageRange range;
    const char *rawValue;
    int daysBefore;  // the days before today that the period covers
};

// With today itself, 6 days before make 7 days and 29 make 30. entryFor() doesn't check for a
// missing row, so every value of UsageRange needs one here.
constexpr RangeEntry rangeTable[] = {
    {UsageRange::Week, "Week", 6},
    {UsageRange::Month, "Month", 29},
};

const RangeEntry &entryFor(UsageRange range)
{
    return *std::find_if(std::begin(rangeTable), std::end(rangeTable),
                         [range](const RangeEntry &e) { return e.range == range; });
}

// The first matching rule names the provider.
struct ProviderRule {
    enum class Test { BeginsWith, Contains } test;
    // In lower case, since providerCategory() lowers the id before comparing.
    QStringList needles;
    QString provider;
};

const QList<ProviderRule> &providerRules()
{
    using Test = ProviderRule::Test;
    // Order matters: the prefix rules come before the looser Contains rules, so an id that begins
    // with "gpt" and also contains "llama" is OpenAI. "meta-llama/llama-3" begins with none of the
    // prefixes and is found by "llama" as Groq.
    static const QList<ProviderRule> rules{
        {Test::BeginsWith, {QStringLiteral("claude")}, QStringLiteral("Anthropic")},
        {Test::BeginsWith,
         {QStringLiteral("gpt"), QStringLiteral("o1"), QStringLiteral("o3"), QStringLiteral("o4"),
          QStringLiteral("chatgpt")},
         QStringLiteral("OpenAI")},
        {Test::BeginsWith, {QStringLiteral("gemini")}, QStringLiteral("Gemini")},
        {Test::BeginsWith, {QStringLiteral("grok")}, QStringLiteral("xAI")},
        {Test::Contains,
         {QStringLiteral("llama"), QStringLiteral("mixtral"), QStringLiteral("gemma"), QStringLiteral("qwen"),
          QStringLiteral("deepseek"), QStringLiteral("kimi")},
         QStringLiteral("Groq")},
    };
    return rules;
}

// The chat files of the folder, in name order, so that of two names of one chat the canonical
// upper-case one comes first; the id is the one the name gives.
struct ChatFile {
    QString path;
    QUuid id;
};

QList<ChatFile> chatFiles(const QString &folder)
{
    QList<ChatFile> files;
    const QDir dir(folder);
    const QStringList names = dir.entryList(QDir::Files | QDir::Hidden | QDir::System, QDir::Name);
    for (const QString &name : names) {
        if (!name.endsWith(QLatin1String(".json")) || name == QLatin1String("index.json"))
            continue;
        // The 5 characters cut off are ".json"; a file whose remaining name gives no id is left
        // out.
        if (const auto id = JsonObjectReader::parseUuid(name.chopped(5)))
            files.append({dir.filePath(name), *id});
    }
    return files;
}

// Local dates of moments, quick for the days of the period: the starts of those days are worked
// out once, so each answer costs a search instead of a time-zone conversion.
class LocalDays {
public:
    LocalDays(const QDate &first, const QDate &last) : m_first(first)
    {
        // Runs one day past the last, so that the final entry marks the end of the period: 7 days
        // give 8 starts.
        for (QDate day = first; day <= last.addDays(1); day = day.addDays(1))
            m_starts.push_back(day.startOfDay().toSecsSinceEpoch());
    }
    QDate dateOf(qint64 secs) const
    {
        if (!m_starts.empty() && secs >= m_starts.front() && secs < m_starts.back()) {
            // Finds the first start after the moment; the day is the one before it. A moment in
            // the second day, or exactly at its start, finds index 2, and 2 - 1 = 1 day after the
            // first. As real starts are compared, days of 23 or 25 hours come out right.
            const auto next = std::upper_bound(m_starts.begin(), m_starts.end(), secs);
            return m_first.addDays(qint64(next - m_starts.begin()) - 1);
        }
        // Moments outside the known days, such as a timestamp later than today, take the full
        // conversion.
        return QDateTime::fromSecsSinceEpoch(secs).date();
    }

private:
    QDate m_first;
    std::vector<qint64> m_starts;
};

// Two threads let a new load start while a superseded computation still runs. The pool is never
// deleted, so no destructor waits for its work at exit.
QThreadPool &computationPool()
{
    static QThreadPool *pool = [] {
        auto *made = new QThreadPool;
        made->setMaxThreadCount(2);
        return made;
    }();
    return *pool;
}

}  // namespace

UsageStatsModel::UsageStatsModel(QObject *parent) : QObject(parent) {}

UsageStatsModel::~UsageStatsModel() = default;

QString UsageStatsModel::rangeRawValue(UsageRange range)
{
    return QString::fromLatin1(entryFor(range).rawValue);
}

QString UsageStatsModel::groupingRawValue(UsageGrouping grouping)
{
    return grouping == UsageGrouping::Model ? QStringLiteral("Model") : QStringLiteral("Provider");
}

// For Month, the first bucket can begin before the period does; it still holds only answers from
// within the period.
QDate UsageStatsModel::bucketOf(UsageRange range, const QDate &day, Qt::DayOfWeek firstDayOfWeek)
{
    if (range == UsageRange::Week)
        return day;
    // Qt counts Monday as 1 and Sunday as 7. For a Wednesday in weeks that start on Sunday, (3 - 7
    // + 7) % 7 = 3 days back. The added 7 keeps the remainder from going negative.
    return day.addDays(-((day.dayOfWeek() - int(firstDayOfWeek) + 7) % 7));
}

QString UsageStatsModel::providerCategory(const QString &model)
{
    const QString id = model.toLower();
    for (const ProviderRule &rule : providerRules()) {
        const bool holds = std::any_of(rule.needles.cbegin(), rule.needles.cend(), [&](const QString &needle) {
            return rule.test == ProviderRule::Test::BeginsWith ? id.startsWith(needle) : id.contains(needle);
        });
        if (holds)
            return rule.provider;
    }
    return QStringLiteral("Other");
}

QString UsageStatsModel::formatCost(double amount)
{
    if (amount == 0)
        return QStringLiteral("$0.00");
    if (amount < 0.01)
        return QString::asprintf("$%.4f", amount);
    if (amount < 1)
        return QString::asprintf("$%.3f", amount);
    return QString::asprintf("$%.2f", amount);
}

UsageResult UsageStatsModel::computeUsage(const UsageQuery &query)
{
    UsageResult result;
    result.range = query.range;
    const QDate today = query.now.toLocalTime().date();
    QDate firstDay = today.addDays(-entryFor(query.range).daysBefore);
    QDateTime start = firstDay.startOfDay();
    // If the first day has no valid start, the period shrinks to today alone.
    if (!start.isValid()) {
        firstDay = today;
        start = today.startOfDay();
    }
    const qint64 startSecs = start.toSecsSinceEpoch();
    const LocalDays days(firstDay, today);
    const Qt::DayOfWeek weekStart = query.locale.firstDayOfWeek();

    const QList<ChatFile> files = chatFiles(query.threadsFolder);
    QStringList paths;
    paths.reserve(files.size());
    for (const ChatFile &file : files)
        paths.append(file.path);
    // Without a cache in the query, a temporary one reads every file.
    const std::shared_ptr<UsageFileCache> cache = query.files ? query.files : std::make_shared<UsageFileCache>();
    // In the order of paths, so index f below means the same chat in both lists.
    const QList<UsageFileCache::Answers> answersByFile = cache->answersOf(paths);

    const PricingTable none;
    const PricingTable &remote = query.remote ? *query.remote : none;

    // Categories in the order they were first met. What an answer's model means for the sums is
    // worked out once per model, not once per answer.
    QList<QString> categories;
    QHash<QString, qsizetype> categoryIndex;
    const auto categoryOf = [&](const QString &category) {
        auto known = categoryIndex.constFind(category);
        if (known == categoryIndex.constEnd()) {
            known = categoryIndex.insert(category, categories.size());
            categories.append(category);
        }
        return *known;
    };
    // The category waits for the first answer with a cost, so that a model without costs takes no
    // place in the totals.
    struct Priced {
        std::optional<ModelPricing> pricing;
        qsizetype category = -1;  // found when the first answer counts
    };
    const auto pricedAs = [&](const QString &model) { return Priced{currentPricing(model, remote)}; };
    QHash<QString, Priced> models;
    // An estimated answer is priced as the current model but shown as of no known model.
    Priced estimated = pricedAs(query.currentModel);
    const QString estimatedCategory
        = query.grouping == UsageGrouping::Provider ? providerCategory(query.currentModel) : QStringLiteral("Unknown");

    // Sorted by date, which puts the points in time order. A list may be shorter than categories,
    // and -1 marks a category without costs in that bucket.
    QMap<QDate, QList<double>> buckets;  // by category
    QSet<QUuid> counted;
    for (qsizetype f = 0; f < files.size(); ++f) {
        const UsageFileCache::Answers &answers = answersByFile.at(f);
        // A file that didn't read isn't marked as counted, so another file of the same chat can
        // still stand in for it.
        if (!answers || counted.contains(files.at(f).id))
            continue;
        counted.insert(files.at(f).id);
        for (const AnswerUsage &answer : *answers) {
            if ((answer.inputTokens < 1 && answer.outputTokens < 1) || answer.timestamp < startSecs)
                continue;
            Priced *priced = &estimated;
            if (answer.model) {
                auto it = models.find(*answer.model);
                if (it == models.end())
                    it = models.insert(*answer.model, pricedAs(*answer.model));
                // Valid for this answer only, as a later insert into models may move the entries.
                priced = &*it;
            }
            if (!priced->pricing)
                continue;
            const double cost = priced->pricing->cost(answer.inputTokens, answer.outputTokens);
            // Written this way round to drop NaN as well as zero.
            if (!(cost > 0))
                continue;
            if (priced->category < 0) {
                priced->category = !answer.model                ? categoryOf(estimatedCategory)
                    : query.grouping == UsageGrouping::Provider ? categoryOf(providerCategory(*answer.model))
                                                                : categoryOf(*answer.model);
            }
            QList<double> &sums = buckets[bucketOf(query.range, days.dateOf(answer.timestamp), weekStart)];
            // If category 2 is met in a bucket that holds one sum, the list grows to at least 3,
            // with -1 in the new places.
            if (sums.size() <= priced->category)
                sums.resize(categories.size(), -1.0);
            // Lifts the -1 marker to 0 before adding, so it never enters a sum.
            sums[priced->category] = std::max(sums[priced->category], 0.0) + cost;
            if (!answer.model)
                result.hasEstimated = true;
        }
    }

    // A category without costs in a bucket has no point there (its sum stays below 0).
    QList<double> categoryTotals(categories.size(), 0.0);
    for (auto bucket = buckets.cbegin(); bucket != buckets.cend(); ++bucket) {
        const QDateTime bucketStart = bucket.key().startOfDay();
        for (qsizetype c = 0; c < bucket->size(); ++c) {
            const double sum = bucket->at(c);
            if (sum < 0)
                continue;
            result.points.append({QUuid::createUuid(), bucketStart, categories.at(c), sum});
            categoryTotals[c] += sum;
        }
    }
    for (qsizetype c = 0; c < categories.size(); ++c)
        result.totals.append({categories.at(c), categoryTotals.at(c)});
    // Stable, so equal costs keep the order in which they were met.
    std::stable_sort(result.totals.begin(), result.totals.end(),
                     [](const UsageTotal &a, const UsageTotal &b) { return a.cost > b.cost; });
    for (const UsageTotal &total : std::as_const(result.totals))
        result.total += total.cost;
    return result;
}

void UsageStatsModel::setThreadsFolder(const QString &folder)
{
    m_threadsFolder = folder;
}

void UsageStatsModel::setFileCache(std::shared_ptr<UsageFileCache> files)
{
    m_files = std::move(files);
}

void UsageStatsModel::load(UsageRange range, UsageGrouping grouping, const QString &currentModel)
{
    const quint64 generation = ++m_generation;
    // Loads that overlap announce the start only once.
    if (!m_isLoading) {
        m_isLoading = true;
        Q_EMIT isLoadingChanged();
    }
    UsageQuery query;
    query.range = range;
    query.grouping = grouping;
    query.currentModel = currentModel;
    query.threadsFolder = m_threadsFolder.isEmpty() ? AppPaths::threads() : m_threadsFolder;
    query.now = QDateTime::currentDateTime();
    query.locale = QLocale();
    query.remote = PricingStore::shared().remote();
    query.files = m_files ? m_files : UsageFileCache::shared();

    auto *watcher = new QFutureWatcher<UsageResult>(this);
    // Connected before setFuture(), so that a computation that ends at once isn't missed.
    connect(watcher, &QFutureWatcherBase::finished, this, [this, watcher, generation] {
        watcher->deleteLater();
        if (generation == m_generation)
            publish(watcher->result());
    });
    watcher->setFuture(QtConcurrent::run(&computationPool(), &UsageStatsModel::computeUsage, query));
}

void UsageStatsModel::publish(UsageResult result)
{
    m_result = std::move(result);
    // Sent before loading ends, so whoever waits for that finds the new result in place.
    Q_EMIT resultChanged();
    m_isLoading = false;
    Q_EMIT isLoadingChanged();
}
