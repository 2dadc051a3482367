#pragma once

#include <QCoroTask>
#include <QString>

class UserDefaults;

// Every credential of the application lives in the Secret Service as an item of the service
// "com.tarvelin.Velnora" under an account name (for settings, the setting's own name). Every call
// is bounded: a keyring that does not answer counts as a failure (see KeychainJobRunner). The GUI
// thread uses the `…Later` forms, which never wait on the keyring; the others wait, and serve the
// start-up and other threads. There is no plaintext fallback.
class KeychainHelper {
public:
    static const QString service;

    // Replaces the account's item in one step; an empty value deletes it. False when the keyring
    // refused or did not answer: the caller should tell the user the credential was not stored.
    static bool save(const QString &value, const QString &account);
    // The stored text; empty when there is no item, the keyring refused or did not answer, or
    // the stored bytes are not UTF-8.
    static QString load(const QString &account);
    // The same two without waiting; each ends on the calling thread once the keyring has
    // answered or its bound has passed.
    static QCoro::Task<bool> saveLater(QString value, QString account);
    static QCoro::Task<QString> loadLater(QString account);
    // Moves a plain copy that an earlier version kept in the user defaults into the keyring. The
    // copy is removed only once the keyring holds a value for the account; when the keyring
    // cannot be read or written it stays for the next start.
    static void migrateFromDefaults(const QString &key, const QString &account);
    static void migrateFromDefaults(const QString &key, const QString &account, UserDefaults &defaults);
};
