#pragma once

#include "connectiontestresult.h"

#include <QCoroTask>
#include <QObject>
#include <QString>
#include <QStringList>
#include <QtQmlIntegration>

#include <functional>

// What one connector's card on the Tools page shows besides its fields: the state of its
// connection test (the message as the connector gives it), whether the connector is set up, and
// its starter prompts. A test runs at most once at a time and is never cancelled; when the card
// goes first, its result is dropped. The status starts idle with every new card. GUI thread.
class ConnectorCard : public QObject {
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("Made by the Tools page's settings")
    Q_PROPERTY(Status status READ status NOTIFY statusChanged)
    Q_PROPERTY(QString message READ message NOTIFY statusChanged)
    Q_PROPERTY(bool configured READ isConfigured NOTIFY configuredChanged)
    Q_PROPERTY(QStringList prompts READ prompts CONSTANT)

public:
    enum class Status { Ok, Fail, Idle, Running };
    Q_ENUM(Status)

    struct Behaviour {
        // Hands the card's fields that are still being typed to the store.
        std::function<void()> commitFields;
        // The connection test over what the store holds when it is called.
        std::function<QCoro::Task<ConnectionTestResult>()> probe;
        std::function<bool()> configured;
    };

    ConnectorCard(QStringList prompts, Behaviour behaviour, QObject *parent = nullptr);

    Status status() const
    {
        return m_status;
    }
    QString message() const
    {
        return m_message;
    }
    bool isConfigured() const
    {
        return m_configured;
    }
    QStringList prompts() const
    {
        return m_prompts;
    }

    // "Test connection": the fields typed so far are stored, then tested. Nothing while a test runs.
    Q_INVOKABLE void run();
    // The store's values changed: is the connector still set up?
    void configurationChanged();

Q_SIGNALS:
    void statusChanged();
    void configuredChanged();

private:
    QCoro::Task<> runProbe();

    QStringList m_prompts;
    Behaviour m_behaviour;
    Status m_status = Status::Idle;
    QString m_message;
    bool m_configured = false;
};
