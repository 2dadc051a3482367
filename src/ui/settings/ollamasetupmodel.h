#pragma once

#include "hubsearch.h"
#include "leftovercleanup.h"
#include "localmodelpulls.h"
#include "settingsstore.h"

#include <QObject>
#include <QPointer>
#include <QUrl>
#include <QVariantList>
#include <QtQmlIntegration>

namespace QCoro {
template <typename T>
class Task;
}

// The local-model setup pane's state: whether the local server answers, the installed memory and
// the suggested models measured against it, and the pane's hub search and leftover clean-up.
// The pulls belong to the application (LocalModelPulls); a pane only shows them. The pane never
// polls: a check runs when it is shown and on the user's request, and the check that finishes
// last decides.
class OllamaSetupModel : public QObject {
    Q_OBJECT
    QML_ELEMENT
    Q_PROPERTY(SettingsStore *store READ store WRITE setStore NOTIFY sourcesChanged)
    Q_PROPERTY(LocalModelPulls *pulls READ pulls WRITE setPulls NOTIFY sourcesChanged)
    Q_PROPERTY(InstallState state READ state NOTIFY stateChanged)
    // "Add a model — N GB RAM on this computer".
    Q_PROPERTY(QString memoryText READ memoryText NOTIFY memoryChanged)
    // One map per suggested model, in table order: modelId, display, detail, recommended,
    // needText, supportsTools, last.
    Q_PROPERTY(QVariantList suggestedModels READ suggestedModels NOTIFY memoryChanged)
    Q_PROPERTY(HubSearch *search READ search CONSTANT)
    Q_PROPERTY(LeftoverCleanup *leftovers READ leftovers CONSTANT)

public:
    enum class InstallState { Checking, NotRunning, Running };
    Q_ENUM(InstallState)

    // The page the "Download Ollama →" link opens.
    static const QUrl downloadPage;

    explicit OllamaSetupModel(QObject *parent = nullptr);

    SettingsStore *store() const
    {
        return m_store;
    }
    void setStore(SettingsStore *store);
    LocalModelPulls *pulls() const
    {
        return m_pulls;
    }
    void setPulls(LocalModelPulls *pulls);
    InstallState state() const
    {
        return m_state;
    }
    QString memoryText() const;
    QVariantList suggestedModels() const
    {
        return suggestedRows(m_memoryBytes);
    }
    HubSearch *search() const
    {
        return m_search;
    }
    LeftoverCleanup *leftovers() const
    {
        return m_leftovers;
    }

    Q_INVOKABLE void checkInstall();
    Q_INVOKABLE void openDownloadPage();

    static QString recommendedModelID(qint64 memoryBytes);
    static QVariantList suggestedRows(qint64 memoryBytes);

Q_SIGNALS:
    void sourcesChanged();
    void stateChanged();
    void memoryChanged();

private:
    QCoro::Task<void> runCheck();
    void setState(InstallState state);
    void readMemory();

    QPointer<SettingsStore> m_store;
    QPointer<LocalModelPulls> m_pulls;
    InstallState m_state = InstallState::Checking;
    qint64 m_memoryBytes = 0;
    HubSearch *m_search;  // a child
    LeftoverCleanup *m_leftovers;  // a child
};
