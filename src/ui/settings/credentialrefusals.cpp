/*
 * Keeps a duplicate-free list of accounts, filled by the store's failure signal and emptied by
 * forget(), and signals only when the list really changes.
 */
#include "credentialrefusals.h"

#include "settingsstore.h"

CredentialRefusals::CredentialRefusals(SettingsStore &store, QObject *parent) : QObject(parent)
{
    connect(&store, &SettingsStore::credentialSaveFailed, this, &CredentialRefusals::refused);
}

QString CredentialRefusals::message()
{
    return QStringLiteral("The keyring did not store this key, so Velnora keeps it only until it quits. "
                          "Unlock your keyring (or start one, such as GNOME Keyring or KWallet), then enter "
                          "the key again.");
}

void CredentialRefusals::forget(const QString &account)
{
    if (m_accounts.removeAll(account) > 0)
        Q_EMIT accountsChanged();
}

void CredentialRefusals::refused(const QString &account)
{
    // A second refusal of a listed account changes nothing: its first position stays and no signal
    // goes out.
    if (m_accounts.contains(account))
        return;
    m_accounts << account;
    Q_EMIT accountsChanged();
}
