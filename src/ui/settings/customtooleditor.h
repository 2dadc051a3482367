#pragma once

#include "customtoolheadermodel.h"
#include "customtoolparametermodel.h"
#include "customtoolsecrets.h"
#include "customtoolspec.h"

#include <QCoroTask>
#include <QHash>
#include <QObject>
#include <QPointer>
#include <QString>
#include <QStringList>
#include <QVariantMap>
#include <QtQmlIntegration>

class CustomToolStore;

// The editor of one custom HTTP tool: a copy of the tool that every control of the form edits,
// stored only by save(); the values typed for a test run, keyed by parameter name, and the run
// of the unsaved definition through the same runner the model's calls take; the messages of the
// last Save; the secrets block. The tool is new when no stored tool has its id. GUI thread.
class CustomToolEditor : public QObject {
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("Opened by the custom tools list")
    Q_PROPERTY(bool isNew READ isNew CONSTANT)
    Q_PROPERTY(QString title READ title NOTIFY titleChanged)
    Q_PROPERTY(QString name READ name WRITE setName NOTIFY nameChanged)
    Q_PROPERTY(QString description READ description WRITE setDescription NOTIFY descriptionChanged)
    Q_PROPERTY(QStringList methods READ methods CONSTANT)
    // The method's place in `methods`.
    Q_PROPERTY(int method READ method WRITE setMethod NOTIFY methodChanged)
    // POST, PUT and PATCH send the body template.
    Q_PROPERTY(bool sendsBody READ sendsBody NOTIFY methodChanged)
    Q_PROPERTY(int timeoutSeconds READ timeoutSeconds WRITE setTimeoutSeconds NOTIFY timeoutSecondsChanged)
    Q_PROPERTY(int shortestTimeout READ shortestTimeout CONSTANT)
    Q_PROPERTY(int longestTimeout READ longestTimeout CONSTANT)
    Q_PROPERTY(QString urlTemplate READ urlTemplate WRITE setUrlTemplate NOTIFY urlTemplateChanged)
    // The optional texts as their fields show them: an emptied field holds none.
    Q_PROPERTY(QString bodyTemplate READ bodyTemplate WRITE setBodyTemplate NOTIFY bodyTemplateChanged)
    Q_PROPERTY(QString responseJsonPath READ responseJsonPath WRITE setResponseJsonPath NOTIFY responseJsonPathChanged)
    Q_PROPERTY(CustomToolParameterModel *parameters READ parameters CONSTANT)
    Q_PROPERTY(CustomToolHeaderModel *headers READ headers CONSTANT)
    Q_PROPERTY(CustomToolSecrets *secrets READ secrets CONSTANT)
    Q_PROPERTY(QVariantMap testValues READ testValues NOTIFY testValuesChanged)
    Q_PROPERTY(bool testRunning READ testRunning NOTIFY testChanged)
    Q_PROPERTY(bool hasTestResult READ hasTestResult NOTIFY testChanged)
    Q_PROPERTY(QString testResult READ testResult NOTIFY testChanged)
    Q_PROPERTY(bool canRunTest READ canRunTest NOTIFY canRunTestChanged)
    Q_PROPERTY(QStringList validationErrors READ validationErrors NOTIFY validationErrorsChanged)

public:
    static constexpr int minimumTimeout = 1;
    static constexpr int maximumTimeout = 120;

    // `store` must outlive the editor; the tool is the one to edit, or a fresh one.
    CustomToolEditor(CustomToolStore &store, CustomToolSpec spec, QObject *parent = nullptr);
    // What "Add tool…" opens: GET, 20 s, switched on, nothing else filled in.
    static CustomToolSpec freshSpec();

    bool isNew() const
    {
        return m_isNew;
    }
    QString title() const;
    QString name() const
    {
        return m_spec.name;
    }
    void setName(const QString &name);
    QString description() const
    {
        return m_spec.description;
    }
    void setDescription(const QString &description);
    static QStringList methods();
    int method() const;
    void setMethod(int index);
    bool sendsBody() const;
    int timeoutSeconds() const
    {
        return int(m_spec.timeoutSeconds);
    }
    void setTimeoutSeconds(int seconds);
    static int shortestTimeout()
    {
        return minimumTimeout;
    }
    static int longestTimeout()
    {
        return maximumTimeout;
    }
    QString urlTemplate() const
    {
        return m_spec.urlTemplate;
    }
    void setUrlTemplate(const QString &url);
    QString bodyTemplate() const
    {
        return m_spec.bodyTemplate.value_or(QString());
    }
    void setBodyTemplate(const QString &body);
    QString responseJsonPath() const
    {
        return m_spec.responseJsonPath.value_or(QString());
    }
    void setResponseJsonPath(const QString &path);
    CustomToolParameterModel *parameters() const
    {
        return m_parameters;
    }
    CustomToolHeaderModel *headers() const
    {
        return m_headers;
    }
    CustomToolSecrets *secrets() const
    {
        return m_secrets;
    }

    // The edited tool as it stands.
    CustomToolSpec spec() const;

    QVariantMap testValues() const;
    // The text typed for the parameter of that name; kept for names no parameter has any more.
    Q_INVOKABLE void setTestValue(const QString &name, const QString &text);
    bool testRunning() const
    {
        return m_testRunning;
    }
    bool hasTestResult() const
    {
        return m_testResult.has_value();
    }
    QString testResult() const
    {
        return m_testResult.value_or(QString());
    }
    bool canRunTest() const
    {
        return !m_testRunning && !m_spec.urlTemplate.isEmpty();
    }
    QStringList validationErrors() const
    {
        return m_validationErrors;
    }

    // Sends the request of the tool as edited, with the test values, and shows what the model
    // would be given. Nothing while a run is under way.
    Q_INVOKABLE void runTest();
    // Stores the tool and closes, unless the checks find something to fix.
    Q_INVOKABLE void save();
    // Closes; nothing is stored.
    Q_INVOKABLE void cancel();
    // The window that showed the editor is gone: so is the editor, once control returns.
    Q_INVOKABLE void dispose()
    {
        deleteLater();
    }

Q_SIGNALS:
    void titleChanged();
    void nameChanged();
    void descriptionChanged();
    void methodChanged();
    void timeoutSecondsChanged();
    void urlTemplateChanged();
    void bodyTemplateChanged();
    void responseJsonPathChanged();
    void testValuesChanged();
    void testChanged();
    void canRunTestChanged();
    void validationErrorsChanged();
    // The editor is done, saved or not.
    void closed();

private:
    QCoro::Task<> run(CustomToolSpec spec, QString input);
    void setTestRunning(bool running);

    QPointer<CustomToolStore> m_store;
    CustomToolSpec m_spec;  // all but the parameters and headers, which their models hold
    bool m_isNew = true;
    CustomToolParameterModel *m_parameters = nullptr;  // a child
    CustomToolHeaderModel *m_headers = nullptr;  // a child
    CustomToolSecrets *m_secrets = nullptr;  // a child
    QHash<QString, QString> m_testValues;
    bool m_testRunning = false;
    std::optional<QString> m_testResult;
    QStringList m_validationErrors;
};
