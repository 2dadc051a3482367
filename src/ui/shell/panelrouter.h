#pragma once

#include "onboardingviewmodel.h"
#include "panelscreen.h"
#include "settingssection.h"

#include <QObject>
#include <QtQmlIntegration>

class KnowledgeStore;
class SettingsStore;
class UserDefaults;

// Which screen the panel shows: the chat, the settings (at a section) or the onboarding. Views
// navigate by writing `screen`, and ask for the panel to close; the panel controller follows
// the screen to size the panel, and hides it.
class PanelRouter : public QObject {
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("The panel controller owns the router.")
    Q_PROPERTY(PanelScreens::Screen screen READ screen WRITE setScreen NOTIFY screenChanged)
    Q_PROPERTY(SettingsSections::Section settingsSection READ settingsSection WRITE setSettingsSection NOTIFY
                   settingsSectionChanged)
    Q_PROPERTY(OnboardingViewModel *onboarding READ onboarding NOTIFY onboardingChanged)
public:
    using QObject::QObject;

    PanelScreen screen() const
    {
        return m_screen;
    }
    void setScreen(PanelScreen screen);
    SettingsSection settingsSection() const
    {
        return m_settingsSection;
    }
    void setSettingsSection(SettingsSection section);
    // Present from the start of an onboarding until it completes.
    OnboardingViewModel *onboarding() const
    {
        return m_onboarding;
    }

    // Shows the onboarding, starting one unless one is under way (which then keeps its step).
    void startOnboarding(SettingsStore *settings, KnowledgeStore *knowledge, UserDefaults &defaults);
    // How onboardings started from now on check selection access and keep time.
    void setOnboardingEnvironment(OnboardingViewModel::Environment environment)
    {
        m_onboardingEnvironment = std::move(environment);
    }

Q_SIGNALS:
    void screenChanged();
    void settingsSectionChanged();
    void onboardingChanged();
    // A view asks for the panel to be hidden.
    void closeRequested();

private:
    void completeOnboarding();

    PanelScreen m_screen = PanelScreen::Chat;
    SettingsSection m_settingsSection = SettingsSection::General;
    OnboardingViewModel *m_onboarding = nullptr;  // a child
    OnboardingViewModel::Environment m_onboardingEnvironment;
};
