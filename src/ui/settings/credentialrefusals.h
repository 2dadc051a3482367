#pragma once

#include <QObject>
#include <QString>
#include <QStringList>
#include <QtQmlIntegration>

class SettingsStore;

// The credentials the keyring would not store, by account (the setting's name), so that the page
// where one was entered can say so beside its field: such a key works only until the program
// ends. Made once for the panel's life, so a refusal is still shown when the page is opened
// again. A page forgets an account when the user enters its value anew; a save refused again is
// recorded again.
class CredentialRefusals : public QObject {
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("Made by the panel, over the settings store")
    Q_PROPERTY(QStringList accounts READ accounts NOTIFY accountsChanged)
    Q_PROPERTY(QString message READ message CONSTANT)

public:
    explicit CredentialRefusals(SettingsStore &store, QObject *parent = nullptr);

    // In the order they were refused.
    QStringList accounts() const
    {
        return m_accounts;
    }
    static QString message();

    Q_INVOKABLE bool isRefused(const QString &account) const
    {
        return m_accounts.contains(account);
    }
    Q_INVOKABLE void forget(const QString &account);

Q_SIGNALS:
    void accountsChanged();

private:
    void refused(const QString &account);

    QStringList m_accounts;
};
