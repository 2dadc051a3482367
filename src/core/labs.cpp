/*
 * Tracks which opt-in features are switched on as a set of raw-value strings in m_enabled,
 * mirrored in the user defaults. Construction either adopts the stored list or, when there is
 * none, derives a starting set from existing settings, keychain entries and files and stores it at
 * once. After that, isEnabled reads the set, while setEnabled edits it, signals a real change and
 * writes it back. The raw values link the enum to the stored text, so the lookups in both
 * directions go through rawValue.
 */
#include "labs.h"

#include "apppaths.h"
#include "keychainhelper.h"
#include "userdefaults.h"

#include <QCoreApplication>
#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QStringList>
#include <QThread>

#include <algorithm>

// Whether a value exists under this key decides if the constructor computes a starting set, so an
// empty stored list differs from an absent one.
const QString Labs::storageKey = QStringLiteral("Velnora.labs");

namespace {

// The custom-tool store keeps a JSON array of tools; any element counts.
bool customToolsExist()
{
    QFile file(AppPaths::customToolsFile());
    if (!file.open(QIODevice::ReadOnly))
        return false;
    // Malformed text gives a null document, which is not an array, so a damaged file counts as
    // having no tools.
    const QJsonDocument document = QJsonDocument::fromJson(file.readAll());
    return document.isArray() && !document.array().isEmpty();
}

}  // namespace

Labs &Labs::shared()
{
    // A function-local static is initialised once, and other threads calling meanwhile wait for
    // it. The object is held by pointer and never deleted here, so it is not destroyed with the
    // statics at exit.
    static Labs *instance = [] {
        auto *labs = new Labs(UserDefaults::standard());
        // First use may come from a worker; the instance belongs to the GUI thread.
        if (QCoreApplication *app = QCoreApplication::instance(); app && labs->thread() != app->thread())
            labs->moveToThread(app->thread());
        // The move happens before the pointer is published, so no caller gets the object while it
        // still belongs to the worker. Moving works here because the object has no parent and is
        // pushed from the thread that made it.
        return labs;
    }();
    return *instance;
}

Labs::Labs(UserDefaults &defaults, QObject *parent) : QObject(parent), m_defaults(defaults)
{
    if (const std::optional<QStringList> stored = m_defaults.stringList(storageKey)) {
        m_enabled = QSet<QString>(stored->cbegin(), stored->cend());
        return;
    }
    m_enabled = defaultFeatures(m_defaults);
    // Writing the derived set straight away makes the next start take the branch above, so data
    // added later does not switch features on by itself.
    store();
}

const QList<Labs::Feature> &Labs::allFeatures()
{
    static const QList<Feature> all{Feature::connectors, Feature::customTools, Feature::skills,
                                    Feature::todos,      Feature::company,     Feature::usage};
    return all;
}

// These strings are what the defaults hold: changing one makes an already stored switch read as
// off.
QString Labs::rawValue(Feature feature)
{
    switch (feature) {
    case Feature::connectors:
        return QStringLiteral("connectors");
    case Feature::customTools:
        return QStringLiteral("customTools");
    case Feature::skills:
        return QStringLiteral("skills");
    case Feature::todos:
        return QStringLiteral("todos");
    case Feature::company:
        return QStringLiteral("company");
    case Feature::usage:
        return QStringLiteral("usage");
    }
    return {};
}

// Searches through rawValue instead of keeping a second table, so the two directions cannot
// disagree. A feature left out of allFeatures would not be found.
std::optional<Labs::Feature> Labs::featureFromRawValue(const QString &text)
{
    for (Feature feature : allFeatures()) {
        if (rawValue(feature) == text)
            return feature;
    }
    return std::nullopt;
}

QString Labs::title(Feature feature)
{
    switch (feature) {
    case Feature::connectors:
        return QStringLiteral("Frappe, Airtable and Linear");
    case Feature::customTools:
        return QStringLiteral("Custom tools");
    case Feature::skills:
        return QStringLiteral("Skills");
    case Feature::todos:
        return QStringLiteral("To-dos");
    case Feature::company:
        return QStringLiteral("Company setup");
    case Feature::usage:
        return QStringLiteral("Usage and cost");
    }
    return {};
}

QString Labs::description(Feature feature)
{
    switch (feature) {
    case Feature::connectors:
        return QStringLiteral("Lets the AI read and update records in these tools.");
    case Feature::customTools:
        return QStringLiteral("Your own HTTP tools the AI can call.");
    case Feature::skills:
        return QStringLiteral("Instruction folders you can activate with a slash command.");
    case Feature::todos:
        return QStringLiteral("Suggests to-dos from answers. Costs one extra model call per answer.");
    case Feature::company:
        return QStringLiteral("Always-on company context in every answer.");
    case Feature::usage:
        return QStringLiteral("What your API usage costs, by day and model.");
    }
    return {};
}

bool Labs::isEnabled(Feature feature) const
{
    return m_enabled.contains(rawValue(feature));
}

void Labs::setEnabled(Feature feature, bool on)
{
    const QString raw = rawValue(feature);
    // True only when the requested state differs from the current one, so repeating a switch sends
    // no signal.
    if (m_enabled.contains(raw) != on) {
        if (on)
            m_enabled.insert(raw);
        else
            m_enabled.remove(raw);
        // Sent before store(), so a slot sees the new set through isEnabled while the defaults
        // still hold the old list.
        Q_EMIT enabledChanged();
    }
    store();
}

void Labs::store()
{
    QStringList list(m_enabled.cbegin(), m_enabled.cend());
    list.sort();  // the order means nothing; a sorted one keeps the file stable
    m_defaults.setStringList(storageKey, list);
}

QSet<QString> Labs::defaultFeatures()
{
    return defaultFeatures(UserDefaults::standard());
}

QSet<QString> Labs::defaultFeatures(UserDefaults &defaults)
{
    // A flag that was never written counts as false and gives the empty set.
    if (!defaults.boolean(QStringLiteral("Velnora.hasCompletedOnboarding")).value_or(false))
        return {};

    QSet<QString> features{rawValue(Feature::usage)};

    // The Notion key is not asked: Notion needs no switch.
    const QStringList connectorAccounts{QStringLiteral("frappeApiKey"), QStringLiteral("airtableApiKey"),
                                        QStringLiteral("linearApiKey")};
    // Stops at the first account with a non-empty key, so the remaining ones are not loaded.
    const bool connectorKey
        = std::any_of(connectorAccounts.cbegin(), connectorAccounts.cend(),
                      [](const QString &account) { return !KeychainHelper::load(account).isEmpty(); });
    // A base URL alone is enough, even when none of the three keys is stored.
    if (connectorKey || !defaults.string(QStringLiteral("frappeBaseURL")).value_or(QString()).isEmpty())
        features.insert(rawValue(Feature::connectors));

    if (customToolsExist())
        features.insert(rawValue(Feature::customTools));
    // An absent list and an empty one are treated alike: neither switches the feature on.
    if (!defaults.stringList(QStringLiteral("skillFolders")).value_or(QStringList()).isEmpty())
        features.insert(rawValue(Feature::skills));
    // "[]" is 2 bytes: anything of 5 bytes or more holds at least one to-do.
    if (defaults.data(QStringLiteral("todos")).value_or(QByteArray()).size() > 4)
        features.insert(rawValue(Feature::todos));
    if (!defaults.string(QStringLiteral("companyContext")).value_or(QString()).isEmpty())
        features.insert(rawValue(Feature::company));
    return features;
}
