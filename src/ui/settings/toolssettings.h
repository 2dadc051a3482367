#pragma once

#include "connectiontestresult.h"
#include "connectorcard.h"
#include "deferredcredential.h"
#include "labs.h"
#include "settingsstore.h"

#include <QCoroTask>
#include <QList>
#include <QMetaObject>
#include <QObject>
#include <QPointer>
#include <QString>
#include <QtQmlIntegration>

// What the Tools page edits and runs: the search and fetch keys and the connectors' credentials,
// each as its field holds it while the user types (stored when typing pauses or the edit ends,
// the Frappe address too, so no refresh carries a key to a half-typed address), the card of each
// connector with its connection test and prompts, the warning for a Frappe address that would
// carry the key pair unencrypted, and which opt-in sections show. Made by the page with the
// settings store and the opt-in features; a new page starts with idle tests. GUI thread.
class ToolsSettings : public QObject {
    Q_OBJECT
    QML_ELEMENT
    Q_PROPERTY(SettingsStore *store READ store WRITE setStore NOTIFY storeChanged)
    Q_PROPERTY(Labs *labs READ labs WRITE setLabs NOTIFY labsChanged)
    Q_PROPERTY(bool connectorsEnabled READ connectorsEnabled NOTIFY enabledFeaturesChanged)
    Q_PROPERTY(bool customToolsEnabled READ customToolsEnabled NOTIFY enabledFeaturesChanged)
    Q_PROPERTY(ConnectorCard *frappe READ frappe NOTIFY storeChanged)
    Q_PROPERTY(ConnectorCard *notion READ notion NOTIFY storeChanged)
    Q_PROPERTY(ConnectorCard *airtable READ airtable NOTIFY storeChanged)
    Q_PROPERTY(ConnectorCard *linear READ linear NOTIFY storeChanged)
    // Empty unless the Frappe address in its field is plain http to another machine.
    Q_PROPERTY(QString frappeTransportWarning READ frappeTransportWarning NOTIFY frappeTransportWarningChanged)

public:
    explicit ToolsSettings(QObject *parent = nullptr);
    ~ToolsSettings() override;

    SettingsStore *store() const
    {
        return m_store;
    }
    void setStore(SettingsStore *store);
    Labs *labs() const
    {
        return m_labs;
    }
    void setLabs(Labs *labs);
    bool connectorsEnabled() const;
    bool customToolsEnabled() const;

    ConnectorCard *frappe() const
    {
        return m_cards.value(0);
    }
    ConnectorCard *notion() const
    {
        return m_cards.value(1);
    }
    ConnectorCard *airtable() const
    {
        return m_cards.value(2);
    }
    ConnectorCard *linear() const
    {
        return m_cards.value(3);
    }
    QString frappeTransportWarning() const;

    // The field of a setting the page edits, by the setting's name (also its keyring account);
    // null for any other name or without a store.
    Q_INVOKABLE DeferredCredential *field(const QString &setting) const;

    // The connection tests over what the store holds now.
    QCoro::Task<ConnectionTestResult> testFrappe() const;
    QCoro::Task<ConnectionTestResult> testNotion() const;
    QCoro::Task<ConnectionTestResult> testAirtable() const;
    QCoro::Task<ConnectionTestResult> testLinear() const;

    // One setting the page edits, with its store accessors and the card it belongs to.
    struct Field;

Q_SIGNALS:
    void storeChanged();
    void labsChanged();
    void enabledFeaturesChanged();
    void frappeTransportWarningChanged();

private:
    void follow();
    void release();
    void commitFieldsOf(ConnectorPlatform platform) const;

    QPointer<SettingsStore> m_store;
    QPointer<Labs> m_labs;
    QMetaObject::Connection m_labsConnection;
    QList<QMetaObject::Connection> m_connections;
    QList<std::pair<const Field *, DeferredCredential *>> m_fields;  // the credentials are children
    QList<ConnectorCard *> m_cards;  // children, in the order of ConnectorPlatform
};
