/*
 * Drives the local-model setup pane. A check reads the installed memory, asks whether the server
 * answers, lets the store refresh its model list, and then starts the leftover scan. The memory
 * figure also feeds the hub search and picks the recommended row among the suggestions. The store
 * and the pulls arrive through separate setters, which pass them on to the child objects.
 */
#include "ollamasetupmodel.h"

#include "desktoplauncher.h"
#include "installedmemory.h"
#include "ollamaservice.h"
#include "suggestedollamamodel.h"

#include <QCoroTask>
#include <QVariantMap>

const QUrl OllamaSetupModel::downloadPage(QStringLiteral("https://ollama.com/download/linux"));

OllamaSetupModel::OllamaSetupModel(QObject *parent)
    : QObject(parent), m_search(new HubSearch(this)), m_leftovers(new LeftoverCleanup(this))
{
    // Read at construction, so that the suggestions and the search have a figure before the first
    // check.
    readMemory();
}

void OllamaSetupModel::setStore(SettingsStore *store)
{
    if (m_store == store)
        return;
    m_store = store;
    m_search->setStore(store);
    // Both setters hand over the current pair, so store and pulls may be set in either order; the
    // second call completes the pair.
    m_leftovers->setSources(m_store, m_pulls);
    Q_EMIT sourcesChanged();
}

void OllamaSetupModel::setPulls(LocalModelPulls *pulls)
{
    if (m_pulls == pulls)
        return;
    m_pulls = pulls;
    m_leftovers->setSources(m_store, m_pulls);
    Q_EMIT sourcesChanged();
}

QString OllamaSetupModel::memoryText() const
{
    return QStringLiteral("Add a model \u2014 %1 GB RAM on this computer").arg(InstalledMemory::gib(m_memoryBytes));
}

QString OllamaSetupModel::recommendedModelID(qint64 memoryBytes)
{
    const qint64 gb = InstalledMemory::gib(memoryBytes);
    // Tested from the largest down, in whole GB: 31 falls through to the 16 GB choice, and 15 to
    // the smallest model.
    if (gb >= 32)
        return QStringLiteral("gemma4:26b");
    if (gb >= 16)
        return QStringLiteral("gemma4:12b-it-qat");
    return QStringLiteral("llama3.2:3b");
}

QVariantList OllamaSetupModel::suggestedRows(qint64 memoryBytes)
{
    const qint64 gb = InstalledMemory::gib(memoryBytes);
    const QString recommended = recommendedModelID(memoryBytes);
    const QList<SuggestedOllamaModel> &all = SuggestedOllamaModel::all();
    QVariantList rows;
    for (const SuggestedOllamaModel &model : all) {
        // An empty needText means the memory suffices; having exactly minRAMGB counts as enough.
        rows.append(QVariantMap{
            {QStringLiteral("modelId"), model.id},
            {QStringLiteral("display"), model.display},
            {QStringLiteral("detail"), model.blurb + QString::asprintf(" \u00b7 ~%.1f GB", model.sizeGB)},
            {QStringLiteral("recommended"), model.id == recommended},
            {QStringLiteral("needText"),
             gb < model.minRAMGB ? QStringLiteral("needs %1GB").arg(model.minRAMGB) : QString()},
            {QStringLiteral("supportsTools"), model.supportsTools},
            {QStringLiteral("last"), model.id == all.last().id},
        });
    }
    return rows;
}

void OllamaSetupModel::checkInstall()
{
    // A QCoro task starts at once and runs on after its handle is destroyed, so dropping it here
    // does not cancel the check.
    auto task = runCheck();
    Q_UNUSED(task);
}

void OllamaSetupModel::openDownloadPage()
{
    DesktopLauncher::instance().openUrl(downloadPage);
}

QCoro::Task<void> OllamaSetupModel::runCheck()
{
    // The pane can be destroyed while the coroutine is suspended. After each co_await this pointer
    // must be tested before a member is touched.
    QPointer<OllamaSetupModel> self(this);
    setState(InstallState::Checking);
    readMemory();
    QPointer<SettingsStore> store = m_store;
    // Without a store there is no address to ask, and the state stays Checking.
    if (!store)
        co_return;
    const bool running = co_await OllamaService::isServerRunning(store->ollamaBaseURL());
    if (!self || !store)
        co_return;
    if (!running) {
        setState(InstallState::NotRunning);
        co_return;
    }
    // Awaited before Running is announced, so the state changes only once the refresh has ended.
    co_await store->refreshOllamaModels();
    // Testing self is enough here, since the store is not used again.
    if (!self)
        co_return;
    setState(InstallState::Running);
    m_leftovers->scan();
}

void OllamaSetupModel::setState(InstallState state)
{
    if (m_state == state)
        return;
    m_state = state;
    Q_EMIT stateChanged();
}

void OllamaSetupModel::readMemory()
{
    const qint64 bytes = InstalledMemory::bytes();
    // Passed on before the comparison below: m_memoryBytes starts at 0, so a first reading of 0
    // would otherwise return before the search was given a value.
    m_search->setInstalledGB(InstalledMemory::gib(bytes));
    if (bytes == m_memoryBytes)
        return;
    m_memoryBytes = bytes;
    Q_EMIT memoryChanged();
}
