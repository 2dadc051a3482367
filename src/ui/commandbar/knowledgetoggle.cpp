/*
 * Presents the knowledge store to a QML menu and turns the menu's choices into calls on the store.
 * Nothing but the pointer to the store is kept, so each getter reads the store's present state and
 * gives an empty or false value without one. Updates travel one way: choose() changes the store,
 * and the store's signals then make the bindings read again.
 */
#include "knowledgetoggle.h"

#include "jsonobjectreader.h"
#include "objectbinding.h"

#include <QVariantMap>

KnowledgeToggle::KnowledgeToggle(QObject *parent) : QObject(parent) {}

KnowledgeStore *KnowledgeToggle::store() const
{
    return m_store;
}

void KnowledgeToggle::setStore(KnowledgeStore *store)
{
    const bool changed = rebind(m_store, store, this, [this](KnowledgeStore *knowledge) {
        connect(knowledge, &KnowledgeStore::activeKBIdChanged, this, &KnowledgeToggle::activeChanged);
        // The active base's name comes from the list of bases, so a change of the list can alter
        // activeName and toolTip while the active id stays the same.
        connect(knowledge, &KnowledgeStore::basesChanged, this, &KnowledgeToggle::activeChanged);
        connect(knowledge, &KnowledgeStore::basesChanged, this, &KnowledgeToggle::basesChanged);
        connect(knowledge, &KnowledgeStore::isIngestingChanged, this, &KnowledgeToggle::isIngestingChanged);
    });
    if (!changed)
        return;
    Q_EMIT storeChanged();
    Q_EMIT activeChanged();
    Q_EMIT basesChanged();
    Q_EMIT isIngestingChanged();
}

bool KnowledgeToggle::isActive() const
{
    return m_store && m_store->activeKBId().has_value();
}

QString KnowledgeToggle::activeId() const
{
    const std::optional<QUuid> id = m_store ? m_store->activeKBId() : std::nullopt;
    return id ? JsonObjectReader::uuidText(*id) : QString();
}

QString KnowledgeToggle::activeName() const
{
    const std::optional<KnowledgeBase> active = m_store ? m_store->activeKB() : std::nullopt;
    return active ? active->name : QString();
}

QString KnowledgeToggle::toolTip() const
{
    if (!isActive())
        return QStringLiteral("Knowledge base (inactive)");
    return QStringLiteral("Knowledge base active: ") + activeName();
}

QVariantList KnowledgeToggle::bases() const
{
    QVariantList list;
    if (!m_store)
        return list;
    for (const KnowledgeBase &base : m_store->bases())
        list.append(QVariantMap{{QStringLiteral("id"), base.sourceId()}, {QStringLiteral("name"), base.name}});
    return list;
}

bool KnowledgeToggle::isIngesting() const
{
    return m_store && m_store->isIngesting();
}

void KnowledgeToggle::choose(const QString &id)
{
    // A text that is no UUID leaves the selection as it is instead of clearing it.
    const std::optional<QUuid> chosen = JsonObjectReader::parseUuid(id);
    if (!m_store || !chosen)
        return;
    // With A active, choosing A passes nullopt and choosing B passes B. Nothing is emitted here;
    // activeChanged follows the store's own signal.
    m_store->setActiveKBId(m_store->activeKBId() == *chosen ? std::nullopt : chosen);
}

void KnowledgeToggle::addFolder()
{
    if (m_store)
        m_store->addFromPicker(KnowledgeStore::Pick::Folder);
}

void KnowledgeToggle::addZipArchive()
{
    if (m_store)
        m_store->addFromPicker(KnowledgeStore::Pick::ZipArchive);
}
