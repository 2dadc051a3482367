#pragma once

#include "companysetupviewmodel.h"
#include "credentialrefusals.h"
#include "customtoolstore.h"
#include "knowledgesettingsmodel.h"
#include "labs.h"
#include "localmodelpulls.h"
#include "memorystore.h"
#include "selectionaccess.h"
#include "settingsstore.h"
#include "shortcutguide.h"
#include "skillssettingsmodel.h"
#include "updatechecker.h"
#include "workspaceprovisioner.h"

#include <QObject>
#include <QString>
#include <QtQmlIntegration>

#include <memory>

class UserDefaults;

// What the settings screen works with: the stores its pages edit, whether other applications'
// selected text can be read here, the shortcuts, the credentials the keyring refused, the team
// workspace, the version, the updater, and the way to the setup wizard. The panel makes one for its
// whole life and hands it to the settings screen, which reads everything from it. GUI thread.
class SettingsEnvironment : public QObject {
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("Made by the panel")
    Q_PROPERTY(SettingsStore *settingsStore READ settingsStore CONSTANT)
    Q_PROPERTY(MemoryStore *memoryStore READ memoryStore CONSTANT)
    Q_PROPERTY(KnowledgeSettingsModel *knowledge READ knowledge CONSTANT)
    Q_PROPERTY(SkillsSettingsModel *skills READ skills CONSTANT)
    Q_PROPERTY(Labs *labs READ labs CONSTANT)
    Q_PROPERTY(SelectionAccess *selectionAccess READ selectionAccess CONSTANT)
    Q_PROPERTY(CredentialRefusals *credentialRefusals READ credentialRefusals CONSTANT)
    Q_PROPERTY(ShortcutGuide *shortcuts READ shortcuts CONSTANT)
    Q_PROPERTY(WorkspaceProvisioner *workspace READ workspace CONSTANT)
    Q_PROPERTY(LocalModelPulls *localModelPulls READ localModelPulls CONSTANT)
    Q_PROPERTY(QString version READ version CONSTANT)
    // None when the application checks for no updates.
    Q_PROPERTY(UpdateChecker *updates READ updates CONSTANT)
    // None when the panel was made without the custom tools.
    Q_PROPERTY(CustomToolStore *customTools READ customTools NOTIFY customToolsChanged)

public:
    // The stores, the defaults, the updater and `shortcuts` must outlive the environment; it owns
    // `selectionAccess`. Without shortcuts their page says they are not there; without
    // `pickSkillFolder` no skill folder can be chosen by dialog.
    SettingsEnvironment(SettingsStore &settingsStore, MemoryStore &memoryStore, KnowledgeStore &knowledgeStore,
                        SkillStore &skillStore, Labs &labs, UserDefaults &defaults,
                        std::unique_ptr<SelectionAccess> selectionAccess, UpdateChecker *updates = nullptr,
                        QObject *parent = nullptr, ShortcutGuide *shortcuts = nullptr,
                        SkillsSettingsModel::FolderPick pickSkillFolder = {});
    ~SettingsEnvironment() override;

    SettingsStore *settingsStore() const
    {
        return &m_settingsStore;
    }
    MemoryStore *memoryStore() const
    {
        return &m_memoryStore;
    }
    Labs *labs() const
    {
        return &m_labs;
    }
    KnowledgeSettingsModel *knowledge() const
    {
        return m_knowledge;
    }
    SkillsSettingsModel *skills() const
    {
        return m_skills;
    }
    SelectionAccess *selectionAccess() const
    {
        return m_selectionAccess.get();
    }
    CredentialRefusals *credentialRefusals() const
    {
        return m_refusals;
    }
    ShortcutGuide *shortcuts() const
    {
        return m_shortcuts;
    }
    UpdateChecker *updates() const
    {
        return m_updates;
    }
    // The local server's pulls, which outlive every pane that shows them.
    LocalModelPulls *localModelPulls() const
    {
        return m_localModelPulls;
    }
    CustomToolStore *customTools() const
    {
        return m_customTools;
    }
    // The store must outlive the environment.
    void setCustomTools(CustomToolStore *store);
    // The dialog that asks where a company bundle goes; without one the wizard exports nothing.
    CompanySetupViewModel::SavePick bundleSavePick() const
    {
        return m_bundleSavePick;
    }
    void setBundleSavePick(CompanySetupViewModel::SavePick pick)
    {
        m_bundleSavePick = std::move(pick);
    }
    // The application's one team workspace.
    static WorkspaceProvisioner *workspace()
    {
        return &WorkspaceProvisioner::shared();
    }
    // The application's version; "—" when it has none.
    static QString version();
    // The title of a SettingsSection value, for the pages that show it.
    Q_INVOKABLE static QString sectionTitle(int section);

    // Marks the onboarding as not completed, so that a restart during the wizard shows it again,
    // then asks for it (setupWizardRequested).
    Q_INVOKABLE void rerunSetupWizard();
    // Hands a starter prompt to the chat input (fillChatInputRequested); nothing is sent.
    Q_INVOKABLE void fillChatInput(const QString &text);

Q_SIGNALS:
    void setupWizardRequested();
    // A starter prompt for the chat input; the panel shows the chat with it. Inside the process only.
    void fillChatInputRequested(const QString &text);
    void customToolsChanged();

private:
    SettingsStore &m_settingsStore;
    MemoryStore &m_memoryStore;
    Labs &m_labs;
    UserDefaults &m_defaults;
    std::unique_ptr<SelectionAccess> m_selectionAccess;
    CredentialRefusals *m_refusals = nullptr;  // a child
    KnowledgeSettingsModel *m_knowledge = nullptr;  // a child
    SkillsSettingsModel *m_skills = nullptr;  // a child
    UpdateChecker *m_updates = nullptr;
    ShortcutGuide *m_shortcuts = nullptr;
    LocalModelPulls *m_localModelPulls = nullptr;  // a child
    CustomToolStore *m_customTools = nullptr;
    CompanySetupViewModel::SavePick m_bundleSavePick;
};
