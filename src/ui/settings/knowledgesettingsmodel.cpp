/*
 * Gives the Knowledge page its texts, flags and commands. The getters ask the store at each call,
 * the constructor relays the store's signals as this object's own, and the commands go back to the
 * store. No command updates the page itself: it follows the signals that the store emits. The rows
 * live in a child model, which also resolves the ids for building and deleting.
 */
#include "knowledgesettingsmodel.h"

KnowledgeSettingsModel::KnowledgeSettingsModel(KnowledgeStore &store, SettingsStore &settings, QObject *parent)
    : QObject(parent), m_store(store), m_settings(settings), m_bases(new KnowledgeBaseListModel(store, this))
{
    // The child list was constructed before this body ran, so its own connection to basesChanged
    // is the earlier one. Qt calls slots in the order of connection, so the rows are up to date by
    // the time the page hears this signal.
    connect(&store, &KnowledgeStore::basesChanged, this, &KnowledgeSettingsModel::basesChanged);
    connect(&store, &KnowledgeStore::basesChanged, this, &KnowledgeSettingsModel::activeChanged);
    connect(&store, &KnowledgeStore::basesChanged, this, &KnowledgeSettingsModel::statusLineChanged);
    connect(&store, &KnowledgeStore::activeKBIdChanged, this, &KnowledgeSettingsModel::activeChanged);
    connect(&store, &KnowledgeStore::indexStatusChanged, this, &KnowledgeSettingsModel::statusLineChanged);
    connect(&store, &KnowledgeStore::isIngestingChanged, this, &KnowledgeSettingsModel::ingestingChanged);
    connect(&store, &KnowledgeStore::ingestProgressChanged, this, &KnowledgeSettingsModel::ingestingChanged);
    connect(&store, &KnowledgeStore::isWikiBuildingChanged, this, &KnowledgeSettingsModel::wikiBuildChanged);
    connect(&store, &KnowledgeStore::wikiBuildProgressChanged, this, &KnowledgeSettingsModel::wikiBuildChanged);
    connect(&store, &KnowledgeStore::wikiBuildPagesWrittenChanged, this, &KnowledgeSettingsModel::wikiBuildChanged);
}

QString KnowledgeSettingsModel::countText() const
{
    const qsizetype count = m_store.bases().size();
    return QString::number(count) + QStringLiteral(" knowledge base") + (count == 1 ? "" : "s");
}

QString KnowledgeSettingsModel::activeText() const
{
    const std::optional<KnowledgeBase> active = m_store.activeKB();
    return active ? QStringLiteral("Active: ") + active->name : QString();
}

QString KnowledgeSettingsModel::statusLine() const
{
    // A status from the store wins, even an empty one; only when there is none does the fixed
    // sentence or the empty text apply.
    if (const std::optional<QString> status = m_store.indexStatus())
        return *status;
    return m_store.bases().isEmpty() ? QString()
                                     : QStringLiteral("All knowledge bases are searchable, the active one first.");
}

QString KnowledgeSettingsModel::wikiPagesText() const
{
    return QString::number(m_store.wikiBuildPagesWritten().size()) + QStringLiteral(" pages");
}

bool KnowledgeSettingsModel::showsWikiStatus() const
{
    // Stays true after a build has ended while pages are listed or it failed, so the outcome
    // remains readable.
    return m_store.isWikiBuilding() || !m_store.wikiBuildPagesWritten().isEmpty() || m_store.wikiBuildFailed();
}

void KnowledgeSettingsModel::addFolder()
{
    m_store.addFromPicker(KnowledgeStore::Pick::Folder);
}

void KnowledgeSettingsModel::addZipArchive()
{
    m_store.addFromPicker(KnowledgeStore::Pick::ZipArchive);
}

void KnowledgeSettingsModel::toggleActive(const QString &baseId)
{
    const QUuid id(baseId);
    // Text that is no UUID parses to the null id, which would otherwise be set as the active base.
    if (id.isNull())
        return;
    // With A active, toggling A leaves no base active, and toggling B moves the mark to B.
    m_store.setActiveKBId(m_store.activeKBId() == id ? std::nullopt : std::optional<QUuid>(id));
}

void KnowledgeSettingsModel::buildWiki(const QString &baseId)
{
    // An id that is no longer listed does nothing.
    if (const std::optional<KnowledgeBase> base = m_bases->base(baseId))
        m_store.buildWiki(m_settings, base->id);
}

void KnowledgeSettingsModel::deleteBase(const QString &baseId)
{
    // The lookup returns a copy, so its id stays valid even if the removal makes the list model
    // replace its rows during the call.
    if (const std::optional<KnowledgeBase> base = m_bases->base(baseId))
        m_store.removeBase(base->id);
}
