#pragma once

#include "deferredcredential.h"
#include "providerbackend.h"
#include "settingsstore.h"

#include <QMetaObject>
#include <QObject>
#include <QPointer>
#include <QString>
#include <QStringList>
#include <QUrl>
#include <QtQmlIntegration>

// What the field view of one backend shows and edits of the settings: its model list and chosen
// model, its key as the field holds it while the user types (stored when typing pauses or ends),
// the keyring account of that key and the page where the provider hands out keys. The local
// backend has no key, no account and no page.
class ProviderFields : public QObject {
    Q_OBJECT
    QML_ELEMENT
    Q_PROPERTY(SettingsStore *store READ store WRITE setStore NOTIFY storeChanged)
    Q_PROPERTY(ProviderBackends::Backend backend READ backend WRITE setBackend NOTIFY backendChanged)
    Q_PROPERTY(QString label READ label NOTIFY backendChanged)
    Q_PROPERTY(QString keyAccount READ keyAccount NOTIFY backendChanged)
    Q_PROPERTY(QUrl keyPage READ keyPage NOTIFY backendChanged)
    Q_PROPERTY(QStringList models READ models NOTIFY modelsChanged)
    Q_PROPERTY(QString model READ model WRITE setModel NOTIFY modelChanged)
    // Where the chosen model is in the list; -1 when it is not there.
    Q_PROPERTY(int modelIndex READ modelIndex NOTIFY modelIndexChanged)
    Q_PROPERTY(DeferredCredential *key READ key NOTIFY keyChanged)

public:
    explicit ProviderFields(QObject *parent = nullptr);
    ~ProviderFields() override;

    SettingsStore *store() const
    {
        return m_store;
    }
    void setStore(SettingsStore *store);
    ProviderBackend backend() const
    {
        return m_backend;
    }
    void setBackend(ProviderBackend backend);

    QString label() const;
    QString keyAccount() const;
    QUrl keyPage() const;
    static QUrl keyPage(AIBackend backend);
    QStringList models() const;
    QString model() const;
    void setModel(const QString &model);
    int modelIndex() const
    {
        return int(models().indexOf(model()));
    }
    // None for the local backend, or without a store.
    DeferredCredential *key() const
    {
        return m_key;
    }

Q_SIGNALS:
    void storeChanged();
    void backendChanged();
    void modelsChanged();
    void modelChanged();
    void modelIndexChanged();
    void keyChanged();

private:
    AIBackend aiBackend() const
    {
        return AIBackend(int(m_backend));
    }
    // Follows the store's values of the current backend; a pending key is stored first.
    void follow();

    QPointer<SettingsStore> m_store;
    ProviderBackend m_backend = ProviderBackend::Ollama;
    DeferredCredential *m_key = nullptr;  // a child
    QList<QMetaObject::Connection> m_connections;
};
