#pragma once

#include "knowledgestore.h"
#include "onboardingviewmodel.h"

#include <QObject>
#include <QPointer>
#include <QSet>
#include <QString>
#include <QVariantList>
#include <QtQmlIntegration>

// What the onboarding's knowledge step shows and does: the first three bases with their state,
// the Obsidian vaults found on this computer that no base covers yet, and the ways to add one.
// Follows the store at once.
class OnboardingKnowledge : public QObject {
    Q_OBJECT
    QML_ELEMENT
    // The onboarding whose knowledge store the step shows.
    Q_PROPERTY(OnboardingViewModel *onboarding READ onboarding WRITE setOnboarding NOTIFY onboardingChanged)
    // Up to three maps: "name", "detail" (the index status while one runs, else "N files, ready
    // to ask") and "indexing".
    Q_PROPERTY(QVariantList shownBases READ shownBases NOTIFY changed)
    // Up to three maps: "path", "title" ("Add NAME") and "detail" ("Obsidian vault · ~/…").
    Q_PROPERTY(QVariantList shownVaults READ shownVaults NOTIFY changed)
    Q_PROPERTY(int foundVaultCount READ foundVaultCount NOTIFY changed)
    Q_PROPERTY(bool hasBases READ hasBases NOTIFY changed)
    Q_PROPERTY(bool isIngesting READ isIngesting NOTIFY changed)
    // The running addition's step, "Adding…" when it names none.
    Q_PROPERTY(QString ingestText READ ingestText NOTIFY changed)

public:
    explicit OnboardingKnowledge(QObject *parent = nullptr);

    OnboardingViewModel *onboarding() const
    {
        return m_onboarding;
    }
    void setOnboarding(OnboardingViewModel *onboarding);
    void setStore(KnowledgeStore *store);

    QVariantList shownBases() const;
    QVariantList shownVaults() const;
    int foundVaultCount() const
    {
        return int(foundVaults().size());
    }
    bool hasBases() const;
    bool isIngesting() const;
    QString ingestText() const;

    // The vaults Obsidian lists, newest first, less those a base already covers.
    QStringList foundVaults() const;

    // Adds the vault as a base; a second click while it is being added adds nothing.
    Q_INVOKABLE void addVault(const QString &path);
    Q_INVOKABLE void chooseFolder();
    Q_INVOKABLE void chooseZipArchive();

Q_SIGNALS:
    void onboardingChanged();
    void changed();

private:
    QCoro::Task<> runAddVault(QString path);

    QPointer<OnboardingViewModel> m_onboarding;
    QPointer<KnowledgeStore> m_store;
    QSet<QString> m_adding;
};
