#pragma once

#include "knowledgestore.h"
#include "settingsstore.h"

#include <QObject>
#include <QPointer>
#include <QtQmlIntegration>

#include <functional>

class UserDefaults;

// The first-run onboarding's state: its steps and its end. Finishing stores
// "Velnora.hasCompletedOnboarding" and calls the completion the panel router set.
class OnboardingViewModel : public QObject {
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("The panel router starts the onboarding.")
    Q_PROPERTY(Step step READ step NOTIFY stepChanged)
public:
    enum class Step { Welcome, Accessibility, Provider, Knowledge, Hotkey };
    Q_ENUM(Step)

    static inline const QString completedKey = QStringLiteral("Velnora.hasCompletedOnboarding");

    // The stores are held weakly; the defaults must outlive the view model.
    OnboardingViewModel(SettingsStore *settingsStore, KnowledgeStore *knowledgeStore, UserDefaults &defaults,
                        QObject *parent = nullptr);

    static bool isCompleted(const UserDefaults &defaults);

    Step step() const
    {
        return m_step;
    }
    SettingsStore *settingsStore() const
    {
        return m_settingsStore;
    }
    KnowledgeStore *knowledgeStore() const
    {
        return m_knowledgeStore;
    }
    // Called by finish(), after the completed flag is stored.
    void setOnComplete(std::function<void()> onComplete)
    {
        m_onComplete = std::move(onComplete);
    }

    Q_INVOKABLE void finish();
    // The toggle shortcut pressed during onboarding: on the last step it ends the onboarding.
    void handleSummonHotkey();

Q_SIGNALS:
    void stepChanged();

private:
    QPointer<SettingsStore> m_settingsStore;
    QPointer<KnowledgeStore> m_knowledgeStore;
    UserDefaults &m_defaults;
    Step m_step = Step::Welcome;
    std::function<void()> m_onComplete;
};
