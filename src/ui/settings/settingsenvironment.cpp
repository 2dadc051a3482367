/*
 * Gathers what the settings pages need behind one object. It keeps references and plain pointers
 * to stores that live elsewhere, and creates the page models, the credential refusals and the
 * local pulls as its own children. Requests such as rerunning the wizard or filling the chat input
 * leave as signals, so this class needs no knowledge of who answers them.
 */
#include "settingsenvironment.h"

#include "settingssectiontable.h"
#include "userdefaults.h"

#include <QCoreApplication>

// The knowledge and skill stores are not kept as members; they are only handed to their models.
// The objects created with this as parent are deleted by QObject, so they need no clean-up in the
// destructor.
SettingsEnvironment::SettingsEnvironment(SettingsStore &settingsStore, MemoryStore &memoryStore,
                                         KnowledgeStore &knowledgeStore, SkillStore &skillStore, Labs &labs,
                                         UserDefaults &defaults, std::unique_ptr<SelectionAccess> selectionAccess,
                                         UpdateChecker *updates, QObject *parent, ShortcutGuide *shortcuts,
                                         SkillsSettingsModel::FolderPick pickSkillFolder)
    : QObject(parent),
      m_settingsStore(settingsStore),
      m_memoryStore(memoryStore),
      m_labs(labs),
      m_defaults(defaults),
      m_selectionAccess(std::move(selectionAccess)),
      m_refusals(new CredentialRefusals(settingsStore, this)),
      m_knowledge(new KnowledgeSettingsModel(knowledgeStore, settingsStore, this)),
      m_skills(new SkillsSettingsModel(skillStore, std::move(pickSkillFolder), this)),
      m_updates(updates),
      m_shortcuts(shortcuts),
      m_localModelPulls(new LocalModelPulls(settingsStore, this))
{}

SettingsEnvironment::~SettingsEnvironment() = default;

QString SettingsEnvironment::version()
{
    const QString version = QCoreApplication::applicationVersion();
    return version.isEmpty() ? QStringLiteral("\u2014") : version;
}

QString SettingsEnvironment::sectionTitle(int section)
{
    // The cast accepts any number; one without a row in the table gives an empty title.
    return SettingsSectionTable::title(SettingsSection(section));
}

void SettingsEnvironment::rerunSetupWizard()
{
    m_defaults.setBoolean(QStringLiteral("Velnora.hasCompletedOnboarding"), false);
    Q_EMIT setupWizardRequested();
}

void SettingsEnvironment::fillChatInput(const QString &text)
{
    Q_EMIT fillChatInputRequested(text);
}

void SettingsEnvironment::setCustomTools(CustomToolStore *store)
{
    // Setting the same store again signals nothing; setting null takes the tools away and does
    // signal.
    if (m_customTools == store)
        return;
    m_customTools = store;
    Q_EMIT customToolsChanged();
}
