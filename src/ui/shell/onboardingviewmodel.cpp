#include "onboardingviewmodel.h"

#include "userdefaults.h"

OnboardingViewModel::OnboardingViewModel(SettingsStore *settingsStore, KnowledgeStore *knowledgeStore,
                                         UserDefaults &defaults, QObject *parent)
    : QObject(parent), m_settingsStore(settingsStore), m_knowledgeStore(knowledgeStore), m_defaults(defaults)
{}

bool OnboardingViewModel::isCompleted(const UserDefaults &defaults)
{
    return defaults.boolean(completedKey).value_or(false);
}

void OnboardingViewModel::finish()
{
    m_defaults.setBoolean(completedKey, true);
    // The completion may release this view model; nothing of it is touched afterwards.
    if (const std::function<void()> onComplete = m_onComplete)
        onComplete();
}

void OnboardingViewModel::handleSummonHotkey()
{
    if (m_step == Step::Hotkey)
        finish();
}
