/*
 * Holds an administrator's unsent edits, one key per provider and one set of allowed models, and
 * sends them to the workspace. The provider table, the key array and the selected index share one
 * numbering, so switching provider only changes which key and model list are shown. The allowed
 * set starts from the workspace's list and is changed through setAllowed. A save sends the keys
 * one by one, then the models, and reports its progress through setState.
 */
#include "teamadminmodel.h"

#include <algorithm>

namespace {

struct TeamProvider {
    AIBackend backend;
    const char *label;
    const char *identifier;  // as the workspace service names it
};

// The order here is the meaning of m_providerIndex and of each place in m_keys, and the length
// must equal providerCount, since the loops and range checks use that number.
constexpr std::array<TeamProvider, 5> teamProviders{{
    {AIBackend::claude, "Claude", "anthropic"},
    {AIBackend::openai, "OpenAI", "openai"},
    {AIBackend::gemini, "Gemini", "gemini"},
    {AIBackend::grok, "Grok", "xai"},
    {AIBackend::groq, "Groq", "groq"},
}};

QString refusedKeys(const QStringList &providers)
{
    if (providers.isEmpty())
        return {};
    return QStringLiteral("The workspace did not accept the %1 key.").arg(providers.join(QStringLiteral(" and ")));
}

const QString modelsRefused = QStringLiteral("The workspace did not save the allowed models.");

}  // namespace

TeamAdminModel::TeamAdminModel(QObject *parent) : QObject(parent) {}

void TeamAdminModel::setStore(SettingsStore *store)
{
    if (m_store == store)
        return;
    // Only the recorded connections are cut, so the old store stops triggering rereads of the
    // model list while other listeners keep theirs.
    for (const QMetaObject::Connection &connection : std::as_const(m_storeConnections))
        QObject::disconnect(connection);
    m_storeConnections.clear();
    m_store = store;
    if (store) {
        // Any backend's list may change; the selected one is read again.
        for (auto changed : {&SettingsStore::claudeAvailableModelsChanged, &SettingsStore::openAIAvailableModelsChanged,
                             &SettingsStore::geminiAvailableModelsChanged, &SettingsStore::grokAvailableModelsChanged,
                             &SettingsStore::groqAvailableModelsChanged})
            m_storeConnections.append(connect(store, changed, this, &TeamAdminModel::modelsChanged));
    }
    Q_EMIT storeChanged();
    Q_EMIT modelsChanged();
}

void TeamAdminModel::setWorkspace(WorkspaceProvisioner *workspace)
{
    if (m_workspace == workspace)
        return;
    for (const QMetaObject::Connection &connection : std::as_const(m_workspaceConnections))
        QObject::disconnect(connection);
    m_workspaceConnections.clear();
    m_workspace = workspace;
    if (workspace) {
        // Once setAllowed has marked the choice as edited, a list arriving from the workspace no
        // longer overwrites it.
        m_workspaceConnections.append(connect(workspace, &WorkspaceProvisioner::allowedModelsChanged, this, [this] {
            if (!m_edited)
                loadAllowed();
        }));
        // canSave depends on isAdmin, so a change of role has to announce the state as well.
        m_workspaceConnections.append(
            connect(workspace, &WorkspaceProvisioner::roleChanged, this, &TeamAdminModel::stateChanged));
    }
    loadAllowed();
    Q_EMIT workspaceChanged();
    Q_EMIT stateChanged();
}

void TeamAdminModel::loadAllowed()
{
    const QStringList models = m_workspace ? m_workspace->allowedModels() : QStringList();
    m_allowed = QSet<QString>(models.begin(), models.end());
    Q_EMIT allowedModelsChanged();
    // canSave needs at least one allowed model, so a new set can switch it.
    Q_EMIT stateChanged();
}

QStringList TeamAdminModel::providerLabels()
{
    QStringList labels;
    for (const TeamProvider &provider : teamProviders)
        labels.append(QLatin1String(provider.label));
    return labels;
}

void TeamAdminModel::setProviderIndex(int index)
{
    // An index outside the table is ignored, which keeps each later lookup in teamProviders and
    // m_keys in range.
    if (index < 0 || index >= providerCount || index == m_providerIndex)
        return;
    m_providerIndex = index;
    Q_EMIT providerIndexChanged();
    // The key and the models shown are those of the selected provider, so both change with the
    // index although nothing stored did.
    Q_EMIT keyChanged();
    Q_EMIT modelsChanged();
}

QString TeamAdminModel::keyPlaceholder() const
{
    return QStringLiteral("Company %1 API key").arg(QLatin1String(teamProviders[m_providerIndex].label));
}

QString TeamAdminModel::key() const
{
    return m_keys[m_providerIndex];
}

void TeamAdminModel::setKey(const QString &key)
{
    if (m_keys[m_providerIndex] == key)
        return;
    m_keys[m_providerIndex] = key;
    Q_EMIT keyChanged();
}

QStringList TeamAdminModel::models() const
{
    return m_store ? m_store->availableModels(teamProviders[m_providerIndex].backend) : QStringList();
}

QStringList TeamAdminModel::allowedModels() const
{
    QStringList sorted(m_allowed.begin(), m_allowed.end());
    // A QSet has no fixed order; sorting gives a stable list and decides which model
    // saveTeamConfig sends as the default.
    std::sort(sorted.begin(), sorted.end());  // code-point order
    return sorted;
}

QVariantMap TeamAdminModel::allowedSet() const
{
    QVariantMap set;
    for (const QString &model : m_allowed)
        set.insert(model, true);
    return set;
}

void TeamAdminModel::setAllowed(const QString &model, bool allowed)
{
    // A repeated value returns before the choice is marked as edited, so it does not stop the
    // workspace's list from being taken over.
    if (m_allowed.contains(model) == allowed)
        return;
    m_edited = true;
    if (allowed)
        m_allowed.insert(model);
    else
        m_allowed.remove(model);
    Q_EMIT allowedModelsChanged();
    Q_EMIT stateChanged();
}

QString TeamAdminModel::countText() const
{
    const qsizetype count = m_allowed.size();
    // The second argument is the plural ending: 0 gives "0 models", 1 gives "1 model".
    return QStringLiteral("%1 model%2 allowed across all providers")
        .arg(count)
        .arg(count == 1 ? QString() : QStringLiteral("s"));
}

void TeamAdminModel::setState(bool saving, bool saved, const QString &problem)
{
    m_saving = saving;
    m_saved = saved;
    m_problem = problem;
    Q_EMIT stateChanged();
}

void TeamAdminModel::save()
{
    // canSave also asks for the admin role and a non-empty choice; saveTeamConfig itself checks
    // only for a workspace and a running save.
    if (canSave())
        saveTeamConfig();
}

QCoro::Task<> TeamAdminModel::saveTeamConfig()
{
    // Each await gives control back to the event loop, where this object or the workspace may be
    // destroyed, so both are held weakly.
    QPointer<TeamAdminModel> self(this);
    QPointer<WorkspaceProvisioner> workspace = m_workspace;
    if (!workspace || m_saving)
        co_return;
    // Set before the first await, so a second call made during the save returns at the check
    // above.
    setState(true, false, QString());
    QStringList refused;
    for (int i = 0; i < providerCount; ++i) {
        // Keys are sent as they are kept: without the white space around them.
        const QString key = m_keys[i].trimmed();
        if (key.isEmpty())
            continue;
        const bool accepted = co_await workspace->setSecret(QLatin1String(teamProviders[i].identifier), key);
        if (!self || !workspace)
            co_return;
        // A refused key stays in its field for another try, and the remaining providers are still
        // sent.
        if (!accepted) {
            refused.append(QLatin1String(teamProviders[i].label));
            continue;
        }
        // A key the workspace holds is of no use here any more.
        m_keys[i].clear();
        if (i == m_providerIndex)
            Q_EMIT keyChanged();
    }
    // Read after the keys were sent, so a model ticked in the meantime is included. The first in
    // sorted order becomes the default: of "b" and "a" it is "a".
    const QStringList models = allowedModels();
    const std::optional<QString> defaultModel
        = models.isEmpty() ? std::nullopt : std::optional<QString>(models.first());
    const bool modelsSaved = co_await workspace->pushProviderConfig(models, defaultModel);
    if (!self)
        co_return;
    // Both failures can be reported together: refused keys for OpenAI and Grok give "The workspace
    // did not accept the OpenAI and Grok key.", followed by the sentence about the models.
    QString problem = refusedKeys(refused);
    if (!modelsSaved)
        problem = problem.isEmpty() ? modelsRefused : problem + QLatin1Char(' ') + modelsRefused;
    setState(false, refused.isEmpty() && modelsSaved, problem);
}
