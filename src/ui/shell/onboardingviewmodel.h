#pragma once

#include "canceltoken.h"
#include "clock.h"
#include "knowledgestore.h"
#include "selectionaccess.h"
#include "settingsstore.h"

#include <QCoroTask>
#include <QObject>
#include <QPointer>
#include <QtQmlIntegration>

#include <functional>
#include <memory>

class UserDefaults;

// The first-run onboarding's step machine: five steps in a fixed order, each with what happens when
// it becomes current (the selection-access check and its poll; a step whose condition already holds
// moves on by itself 0.4 s later), the moves the step views make, and the end, which stores
// "Velnora.hasCompletedOnboarding" and calls the completion the panel router set.
class OnboardingViewModel : public QObject {
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("The panel router starts the onboarding.")
    Q_PROPERTY(Step step READ step NOTIFY stepChanged)
    Q_PROPERTY(int stepCount READ stepCount CONSTANT)
    Q_PROPERTY(bool accessibilityGranted READ accessibilityGranted NOTIFY accessibilityChanged)
    // This session cannot give the access at all; only skipping goes on.
    Q_PROPERTY(bool accessUnavailable READ accessUnavailable NOTIFY accessibilityChanged)
    // What stands in the way of access, in the words the view shows; empty when nothing does.
    Q_PROPERTY(QString accessProblem READ accessProblem NOTIFY accessibilityChanged)
public:
    enum class Step { Welcome, Accessibility, Provider, Knowledge, Hotkey };
    Q_ENUM(Step)

    static inline const QString completedKey = QStringLiteral("Velnora.hasCompletedOnboarding");
    static constexpr std::chrono::milliseconds advanceDelay{400};
    static constexpr std::chrono::milliseconds pollInterval{750};

    // How the onboarding asks about selection access and keeps time; real defaults for every field.
    struct Environment {
        // Whether other applications' selected text can be read; SelectionAccess when not set.
        std::function<SelectionAccess::Status()> accessStatus;
        // Turns the desktop's accessibility service on; SelectionAccess when not set.
        std::function<void()> grantAccess;
        // What stands in the way of access; SelectionAccess when not set.
        std::function<QString()> accessProblem;
        // The delayed advance and the poll; real time when not set.
        std::shared_ptr<Clock> clock;
    };

    // The stores are held weakly; the defaults must outlive the view model.
    OnboardingViewModel(SettingsStore *settingsStore, KnowledgeStore *knowledgeStore, UserDefaults &defaults,
                        Environment environment = {}, QObject *parent = nullptr);
    ~OnboardingViewModel() override;

    static bool isCompleted(const UserDefaults &defaults);

    Step step() const
    {
        return m_step;
    }
    static int stepCount()
    {
        return 5;
    }
    bool accessibilityGranted() const
    {
        return m_accessStatus == SelectionAccess::Status::Granted;
    }
    SelectionAccess::Status accessStatus() const
    {
        return m_accessStatus;
    }
    bool accessUnavailable() const
    {
        return m_accessStatus == SelectionAccess::Status::Unavailable;
    }
    QString accessProblem() const
    {
        return accessibilityGranted() ? QString() : m_environment.accessProblem();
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

    // The current step's entry: called after every move, and by the view each time it is shown.
    Q_INVOKABLE void enterStep();
    // On the last step it finishes; otherwise the next step.
    Q_INVOKABLE void next();
    // Nothing on the first step; otherwise the previous one.
    Q_INVOKABLE void back();
    // Records nothing: the next step.
    Q_INVOKABLE void skip();
    Q_INVOKABLE void finish();
    // Asks the desktop to turn its accessibility service on; the poll sees when it is.
    Q_INVOKABLE void grantAccess();
    // The toggle shortcut pressed during onboarding: on the last step it ends the onboarding.
    void handleSummonHotkey();
    // On the access step: checks again, and moves on at once when access is there.
    void recheckAccessibility();

Q_SIGNALS:
    void stepChanged();
    void accessibilityChanged();

private:
    void setStep(Step step);
    void setAccessStatus(SelectionAccess::Status status);
    SelectionAccess::Status checkAccess();
    // Moves on from `from` after the delay, if it is still the step then.
    QCoro::Task<> advanceLater(Step from, CancelToken token);
    QCoro::Task<> poll(CancelToken token);
    void stopPoll();

    QPointer<SettingsStore> m_settingsStore;
    QPointer<KnowledgeStore> m_knowledgeStore;
    UserDefaults &m_defaults;
    Environment m_environment;
    std::unique_ptr<SelectionAccess> m_selectionAccess;  // when no check was given
    Step m_step = Step::Welcome;
    SelectionAccess::Status m_accessStatus = SelectionAccess::Status::Missing;
    CancelToken m_life;
    CancelToken m_poll;
    std::function<void()> m_onComplete;
};
