/*
 * Turns the knowledge store's state into the rows and texts of the onboarding step, computed anew
 * at each read. setOnboarding hands the onboarding's store to setStore, which joins four store
 * signals into the one changed signal that every property but onboarding notifies with. Base roots
 * and vault paths are compared in one standardized form, and the add actions go back to the store.
 */
#include "onboardingknowledge.h"

#include "knowledgeingestor.h"

#include <QDir>
#include <QFileInfo>
#include <QVariantMap>

namespace {

// Makes two spellings of a folder comparable: absolute, without "..", "." or doubled slashes.
// Symbolic links are not resolved, so a link and its target stay different.
QString standardized(const QString &path)
{
    return QDir::cleanPath(QFileInfo(path).absoluteFilePath());
}

// `path` with the home folder written "~", where it leads the path as a whole component.
QString withHomeAbbreviated(const QString &path)
{
    const QString home = QDir::homePath();
    if (path == home)
        return QStringLiteral("~");
    // The added slash keeps /home/media from being shortened when home is /home/me. The size check
    // leaves paths alone when home is the root folder itself.
    if (home.size() > 1 && path.startsWith(home + QLatin1Char('/')))
        return QLatin1Char('~') + path.mid(home.size());
    return path;
}

}  // namespace

OnboardingKnowledge::OnboardingKnowledge(QObject *parent) : QObject(parent) {}

void OnboardingKnowledge::setOnboarding(OnboardingViewModel *onboarding)
{
    if (m_onboarding == onboarding)
        return;
    m_onboarding = onboarding;
    setStore(onboarding ? onboarding->knowledgeStore() : nullptr);
    Q_EMIT onboardingChanged();
}

void OnboardingKnowledge::setStore(KnowledgeStore *store)
{
    if (m_store == store)
        return;
    // The old store must stop driving changed before the pointer moves to the new one.
    if (m_store)
        disconnect(m_store, nullptr, this, nullptr);
    m_store = store;
    if (m_store) {
        for (auto signal : {&KnowledgeStore::basesChanged, &KnowledgeStore::isIngestingChanged,
                            &KnowledgeStore::ingestProgressChanged, &KnowledgeStore::indexStatusChanged})
            connect(m_store, signal, this, &OnboardingKnowledge::changed);
    }
    Q_EMIT changed();
}

QVariantList OnboardingKnowledge::shownBases() const
{
    QVariantList rows;
    if (!m_store)
        return rows;
    // One status covers the whole index: while it is set, every row shows it and counts as
    // indexing. Otherwise a base of 12 files reads "12 files, ready to ask".
    const std::optional<QString> status = m_store->indexStatus();
    for (const KnowledgeBase &base : m_store->bases().mid(0, 3)) {
        rows << QVariantMap{
            {QStringLiteral("name"), base.name},
            {QStringLiteral("detail"),
             status ? *status : QString::number(base.fileCount) + QStringLiteral(" files, ready to ask")},
            {QStringLiteral("indexing"), status.has_value()}};
    }
    return rows;
}

QStringList OnboardingKnowledge::foundVaults() const
{
    // With no store the set stays empty, and every listed vault counts as found.
    QSet<QString> roots;
    if (m_store) {
        for (const KnowledgeBase &base : m_store->bases())
            roots.insert(standardized(base.rootURL));
    }
    QStringList found;
    for (const QString &vault : KnowledgeIngestor::obsidianVaults()) {
        if (!roots.contains(standardized(vault)))
            found << vault;
    }
    return found;
}

QVariantList OnboardingKnowledge::shownVaults() const
{
    QVariantList rows;
    for (const QString &vault : foundVaults().mid(0, 3)) {
        // A vault at Notes in the home folder gives the title "Add Notes" and a detail ending in
        // "~/Notes"; path keeps the unshortened form for addVault.
        rows << QVariantMap{
            {QStringLiteral("path"), vault},
            {QStringLiteral("title"), QStringLiteral("Add ") + QFileInfo(vault).fileName()},
            {QStringLiteral("detail"), QStringLiteral("Obsidian vault \u00b7 ") + withHomeAbbreviated(vault)}};
    }
    return rows;
}

bool OnboardingKnowledge::hasBases() const
{
    return m_store && !m_store->bases().isEmpty();
}

bool OnboardingKnowledge::isIngesting() const
{
    return m_store && m_store->isIngesting();
}

QString OnboardingKnowledge::ingestText() const
{
    const QString progress = m_store ? m_store->ingestProgress() : QString();
    return progress.isEmpty() ? QStringLiteral("Adding\u2026") : progress;
}

void OnboardingKnowledge::addVault(const QString &path)
{
    // Keyed by the standardized path, so another spelling of a folder still being added is ignored
    // too.
    const QString key = standardized(path);
    if (!m_store || path.isEmpty() || m_adding.contains(key))
        return;
    runAddVault(path);
}

QCoro::Task<> OnboardingKnowledge::runAddVault(QString path)
{
    // This object may be destroyed while the store adds the folder, so the guard is tested before
    // m_adding is touched again.
    const QPointer<OnboardingKnowledge> self(this);
    const QString key = standardized(path);
    m_adding.insert(key);
    co_await m_store->addFolder(path);
    if (self)
        m_adding.remove(key);
}

void OnboardingKnowledge::chooseFolder()
{
    if (m_store)
        m_store->addFromPicker(KnowledgeStore::Pick::Folder);
}

void OnboardingKnowledge::chooseZipArchive()
{
    if (m_store)
        m_store->addFromPicker(KnowledgeStore::Pick::ZipArchive);
}
