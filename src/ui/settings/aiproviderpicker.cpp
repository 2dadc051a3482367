/*
 * Presents a settings store and an optional workspace to QML as one object that keeps no copy of
 * their values. The getters ask the two sources each time, and the setters and model choices go to
 * the store, whose change signals come back through the connections made here. Replacing a source
 * drops its old connections, makes new ones and then announces the dependent properties, since
 * their values may differ at once. Without a store or workspace the getters fall back to defaults.
 */
#include "aiproviderpicker.h"

#include "providerisconfigured.h"

namespace {
// Clearing the list as well keeps handles of an earlier source from piling up with each change.
void disconnectAll(QList<QMetaObject::Connection> &connections)
{
    for (const QMetaObject::Connection &connection : std::as_const(connections))
        QObject::disconnect(connection);
    connections.clear();
}
}  // namespace

AIProviderPicker::AIProviderPicker(QObject *parent) : QObject(parent)
{
    // The index is computed from both the current model and the allowed list, so a change of
    // either has to announce it.
    connect(this, &AIProviderPicker::currentModelChanged, this, &AIProviderPicker::allowedModelIndexChanged);
    connect(this, &AIProviderPicker::workspaceModelsChanged, this, &AIProviderPicker::allowedModelIndexChanged);
}

void AIProviderPicker::setStore(SettingsStore *store)
{
    if (m_store == store)
        return;
    m_store = store;
    followStore();
    Q_EMIT storeChanged();
}

void AIProviderPicker::setWorkspace(WorkspaceProvisioner *workspace)
{
    if (m_workspace == workspace)
        return;
    m_workspace = workspace;
    followWorkspace();
    Q_EMIT workspaceChanged();
}

void AIProviderPicker::followStore()
{
    // The old store may live on; left connected, it would go on announcing changes that the
    // getters no longer show.
    disconnectAll(m_storeConnections);
    if (m_store) {
        using S = SettingsStore;
        m_storeConnections << connect(m_store, &S::selectedBackendChanged, this,
                                      &AIProviderPicker::selectedBackendChanged)
                           << connect(m_store, &S::currentModelChanged, this, &AIProviderPicker::currentModelChanged);
        // What the configuration depends on: the backend, its key, the local models.
        for (auto signal :
             {&S::selectedBackendChanged, &S::claudeApiKeyChanged, &S::openAIApiKeyChanged, &S::geminiApiKeyChanged,
              &S::grokApiKeyChanged, &S::groqApiKeyChanged, &S::ollamaAvailableModelsChanged})
            m_storeConnections << connect(m_store, signal, this, &AIProviderPicker::configurationChanged);
    }
    // Sent even for a null store, because the getters then switch to their defaults: Ollama, an
    // empty model and not configured.
    Q_EMIT selectedBackendChanged();
    Q_EMIT currentModelChanged();
    Q_EMIT configurationChanged();
}

void AIProviderPicker::followWorkspace()
{
    disconnectAll(m_workspaceConnections);
    if (m_workspace) {
        using W = WorkspaceProvisioner;
        // A change of suppliesModels is connected twice: it affects the model list shown and also
        // whether a usable source is set up.
        m_workspaceConnections
            << connect(m_workspace, &W::allowedModelsChanged, this, &AIProviderPicker::workspaceModelsChanged)
            << connect(m_workspace, &W::suppliesModelsChanged, this, &AIProviderPicker::workspaceModelsChanged)
            << connect(m_workspace, &W::companyChanged, this, &AIProviderPicker::workspaceModelsChanged)
            << connect(m_workspace, &W::suppliesModelsChanged, this, &AIProviderPicker::configurationChanged);
    }
    Q_EMIT workspaceModelsChanged();
    Q_EMIT configurationChanged();
}

QStringList AIProviderPicker::backendLabels()
{
    QStringList labels;
    for (AIBackend backend : allAIBackends())
        labels << rawValue(backend);
    return labels;
}

ProviderBackend AIProviderPicker::selectedBackend() const
{
    // The cast goes through int, so both enums must number their backends alike;
    // setSelectedBackend relies on the same match in reverse.
    return m_store ? ProviderBackend(int(m_store->selectedBackend())) : ProviderBackend::Ollama;
}

void AIProviderPicker::setSelectedBackend(ProviderBackend backend)
{
    if (m_store)
        m_store->setSelectedBackend(AIBackend(int(backend)));
}

QString AIProviderPicker::currentModel() const
{
    return m_store ? m_store->currentModel() : QString();
}

bool AIProviderPicker::suppliesModels() const
{
    return m_workspace && m_workspace->suppliesModels();
}

QStringList AIProviderPicker::allowedModels() const
{
    return m_workspace ? m_workspace->allowedModels() : QStringList();
}

bool AIProviderPicker::isConfigured() const
{
    // Without a store the answer is no, even when a workspace is set.
    if (!m_store)
        return false;
    return m_workspace ? providerIsConfigured(*m_store, *m_workspace) : providerIsConfigured(*m_store);
}

void AIProviderPicker::selectModel(const QString &modelId)
{
    if (m_store)
        m_store->selectModel(modelId);
}

void AIProviderPicker::enforceAllowedModel()
{
    // An empty list also stands for no workspace, so the user's own choice of model survives in
    // that case.
    const QStringList allowed = allowedModels();
    if (!m_store || allowed.isEmpty() || allowed.contains(m_store->currentModel()))
        return;
    m_store->selectModel(allowed.first());
}

QString AIProviderPicker::teamName() const
{
    // The fallback applies when there is no workspace or no company value; a company that is
    // present but empty stays empty.
    const std::optional<QString> company = m_workspace ? m_workspace->company() : std::nullopt;
    return company.value_or(QStringLiteral("your team"));
}
