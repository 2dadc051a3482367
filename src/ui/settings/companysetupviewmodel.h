#pragma once

#include "canceltoken.h"
#include "companybundle.h"
#include "deferredcredential.h"
#include "settingsstore.h"
#include "workspaceprovisioner.h"

#include <QCoroTask>
#include <QObject>
#include <QPointer>
#include <QString>
#include <QtQmlIntegration>

#include <functional>
#include <optional>

class SettingsEnvironment;

// The company setup wizard's state: the answers about the company's support, the step, and what
// came of them. From the answers the selected model writes the company skill, which becomes the
// company context of the settings; it can be edited in the preview (the edits reach the company
// context once typing pauses), exported as a bundle file for the team's agents, or, by the
// workspace's admin, saved to the team. GUI thread.
class CompanySetupViewModel : public QObject {
    Q_OBJECT
    QML_ELEMENT
    Q_MOC_INCLUDE("settingsenvironment.h")
    // Where it takes the settings store, the workspace and the bundle's save dialog from.
    Q_PROPERTY(SettingsEnvironment *environment READ environment WRITE setEnvironment NOTIFY environmentChanged)
    Q_PROPERTY(Step step READ step NOTIFY stepChanged)
    Q_PROPERTY(QString companyName READ companyName WRITE setCompanyName NOTIFY answersChanged)
    Q_PROPERTY(QString productName READ productName WRITE setProductName NOTIFY answersChanged)
    Q_PROPERTY(QString productDescription READ productDescription WRITE setProductDescription NOTIFY answersChanged)
    Q_PROPERTY(QString escalationProcess READ escalationProcess WRITE setEscalationProcess NOTIFY answersChanged)
    Q_PROPERTY(QString refundPolicy READ refundPolicy WRITE setRefundPolicy NOTIFY answersChanged)
    Q_PROPERTY(QString commonIssues READ commonIssues WRITE setCommonIssues NOTIFY answersChanged)
    Q_PROPERTY(Tone tone READ tone WRITE setTone NOTIFY answersChanged)
    Q_PROPERTY(QString extraInstructions READ extraInstructions WRITE setExtraInstructions NOTIFY answersChanged)
    Q_PROPERTY(QString generatedSkill READ generatedSkill WRITE setGeneratedSkill NOTIFY generatedSkillChanged)
    // What the model has written so far of the generation under way.
    Q_PROPERTY(QString draft READ draft NOTIFY draftChanged)
    Q_PROPERTY(QString generationError READ generationError NOTIFY generationChanged)
    Q_PROPERTY(bool isGenerating READ isGenerating NOTIFY generationChanged)
    Q_PROPERTY(bool canAdvance READ canAdvance NOTIFY canAdvanceChanged)
    // The footer of the step: none while generating; Back only on the two middle questions; the
    // forward button's title ("Continue", "Generate"), empty on the steps without one.
    Q_PROPERTY(bool footerShown READ footerShown NOTIFY stepChanged)
    Q_PROPERTY(bool backShown READ backShown NOTIFY stepChanged)
    Q_PROPERTY(QString forwardTitle READ forwardTitle NOTIFY stepChanged)
    Q_PROPERTY(bool canSaveToTeam READ canSaveToTeam NOTIFY teamChanged)
    Q_PROPERTY(bool savingToTeam READ savingToTeam NOTIFY teamChanged)
    Q_PROPERTY(bool savedToTeam READ savedToTeam NOTIFY teamChanged)
    Q_PROPERTY(QString teamSaveError READ teamSaveError NOTIFY teamChanged)
    Q_PROPERTY(QString exportError READ exportError NOTIFY exportChanged)

public:
    enum class Step { Basics, Support, Tone, Generating, Preview };
    Q_ENUM(Step)
    enum class Tone { Friendly, Professional, Technical };
    Q_ENUM(Tone)

    // Asks where the bundle goes, proposing a file name; the chosen path, or none when cancelled.
    using SavePick = std::function<QCoro::Task<std::optional<QString>>(QString proposedName)>;

    static constexpr int stepCount = 5;
    static const QString emptyGenerationError;  // "The model returned no text. Try again."
    static const QString teamSaveFailure;

    explicit CompanySetupViewModel(QObject *parent = nullptr);
    ~CompanySetupViewModel() override;

    static std::optional<Step> stepFromRawValue(int value);
    // The display name is also the tone's raw value.
    Q_INVOKABLE static QString displayName(Tone tone);
    Q_INVOKABLE static QString toneDescription(Tone tone);
    // The bundled icon that stands for the tone.
    Q_INVOKABLE static QString toneSymbol(Tone tone);
    static std::optional<Tone> toneFromRawValue(const QString &text);

    SettingsEnvironment *environment() const;
    void setEnvironment(SettingsEnvironment *environment);
    // The store and the workspace must outlive every generation and save started.
    void setSettingsStore(SettingsStore *store);
    void setWorkspace(WorkspaceProvisioner *workspace);
    void setSavePick(SavePick pick)
    {
        m_savePick = std::move(pick);
    }
    // How long the preview waits after an edit before it stores it as the company context.
    void setEditPause(int milliseconds);

    Step step() const
    {
        return m_step;
    }
    QString companyName() const
    {
        return m_companyName;
    }
    void setCompanyName(const QString &text);
    QString productName() const
    {
        return m_productName;
    }
    void setProductName(const QString &text);
    QString productDescription() const
    {
        return m_productDescription;
    }
    void setProductDescription(const QString &text);
    QString escalationProcess() const
    {
        return m_escalationProcess;
    }
    void setEscalationProcess(const QString &text);
    QString refundPolicy() const
    {
        return m_refundPolicy;
    }
    void setRefundPolicy(const QString &text);
    QString commonIssues() const
    {
        return m_commonIssues;
    }
    void setCommonIssues(const QString &text);
    Tone tone() const
    {
        return m_tone;
    }
    void setTone(Tone tone);
    QString extraInstructions() const
    {
        return m_extraInstructions;
    }
    void setExtraInstructions(const QString &text);
    QString generatedSkill() const
    {
        return m_generatedSkill;
    }
    // An edit in the preview; it becomes the company context when typing pauses.
    void setGeneratedSkill(const QString &text);
    QString draft() const
    {
        return m_draft;
    }
    QString generationError() const
    {
        return m_generationError;
    }
    bool isGenerating() const
    {
        return m_isGenerating;
    }
    bool canAdvance() const;
    bool footerShown() const
    {
        return m_step != Step::Generating;
    }
    bool backShown() const
    {
        return m_step == Step::Support || m_step == Step::Tone;
    }
    QString forwardTitle() const;
    // Only the workspace's admin saves to the team.
    bool canSaveToTeam() const
    {
        return m_workspace && m_workspace->isAdmin();
    }
    bool savingToTeam() const
    {
        return m_savingToTeam;
    }
    bool savedToTeam() const
    {
        return m_savedToTeam;
    }
    QString teamSaveError() const
    {
        return m_teamSaveError;
    }
    QString exportError() const
    {
        return m_exportError;
    }

    // Forward one step; from the tone step it starts the generation.
    Q_INVOKABLE void next();
    Q_INVOKABLE void back();
    // Ends the generation under way and returns to the tone step; nothing it wrote is kept.
    Q_INVOKABLE void stopGeneration();
    QCoro::Task<> generateSkill();
    // The request the model gets: the answers as typed, in a fixed frame.
    QString buildPrompt() const;
    // The bundle of the current fields.
    CompanyBundle bundle() const;
    // Asks where to and writes the bundle there in one step; a failure shows in exportError.
    Q_INVOKABLE void exportBundle();
    QCoro::Task<> exportBundleTo();
    Q_INVOKABLE void startSaveToTeam();
    QCoro::Task<> saveToTeam();

Q_SIGNALS:
    void environmentChanged();
    void stepChanged();
    void answersChanged();
    void generatedSkillChanged();
    void draftChanged();
    void generationChanged();
    void canAdvanceChanged();
    void teamChanged();
    void exportChanged();

private:
    void setStep(Step step);
    void setText(QString &field, const QString &text);
    void setDraft(const QString &text);
    void finishGeneration(Step step, const QString &error);

    QPointer<SettingsEnvironment> m_environment;
    QPointer<SettingsStore> m_store;
    QPointer<WorkspaceProvisioner> m_workspace;
    QMetaObject::Connection m_roleConnection;
    SavePick m_savePick;
    // The preview's edits on their way to the company context.
    DeferredCredential *m_contextEdit = nullptr;
    int m_editPauseMs = DeferredCredential::defaultPauseMs;
    CancelToken m_generation;

    Step m_step = Step::Basics;
    QString m_companyName;
    QString m_productName;
    QString m_productDescription;
    QString m_escalationProcess;
    QString m_refundPolicy;
    QString m_commonIssues;
    Tone m_tone = Tone::Professional;
    QString m_extraInstructions;
    QString m_generatedSkill;
    QString m_draft;
    QString m_generationError;
    bool m_isGenerating = false;
    bool m_exporting = false;  // the save dialog is open
    bool m_savingToTeam = false;
    bool m_savedToTeam = false;
    QString m_teamSaveError;
    QString m_exportError;
};
