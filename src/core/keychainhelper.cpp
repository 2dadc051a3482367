/*
 * Saves, loads and migrates credentials through KeychainJobRunner. The waiting and the coroutine
 * forms differ only in how they get the runner's result; saveOutcome() and loadOutcome() then
 * judge it for both, so logging and the meaning of a missing item stay the same. Migration reads
 * the runner's status itself, because it has to tell a missing item from a failed read.
 */
#include "keychainhelper.h"

#include "keychainjobrunner.h"
#include "logging.h"
#include "userdefaults.h"

#include <QCoroFuture>
#include <QStringDecoder>

const QString KeychainHelper::service = QStringLiteral("com.tarvelin.Velnora");

namespace {

using Status = KeychainJobRunner::Status;

// QString::fromUtf8 would put replacement characters in place of bad bytes and hand back a wrong
// credential. With the stateless flag, a sequence cut off at the end counts as an error as well.
std::optional<QString> strictUtf8(const QByteArray &bytes)
{
    QStringDecoder decoder(QStringDecoder::Utf8, QStringDecoder::Flag::Stateless);
    QString text = decoder.decode(bytes);
    if (decoder.hasError())
        return std::nullopt;
    return text;
}

// Logs the account name and the error text, not the credential.
void logFailure(const char *what, const QString &account, const KeychainJobRunner::Result &result)
{
    qCWarning(apiLogger).noquote() << "Keychain" << what << "failed for" << account << "-" << result.error;
}

}  // namespace

namespace {

bool saveOutcome(const KeychainJobRunner::Result &result, const QString &account, bool deleting)
{
    // Deleting an item that is not there reaches the wanted state, so it counts as success.
    if (result.status == Status::ok || (deleting && result.status == Status::notFound))
        return true;
    logFailure(deleting ? "delete" : "save", account, result);
    return false;
}

QString loadOutcome(const KeychainJobRunner::Result &result, const QString &account)
{
    if (result.status != Status::ok) {
        // A missing item is the normal case for a credential not yet set, so it is not logged.
        if (result.status != Status::notFound)
            logFailure("read", account, result);
        return {};
    }
    return strictUtf8(result.data).value_or(QString());
}

}  // namespace

bool KeychainHelper::save(const QString &value, const QString &account)
{
    KeychainJobRunner &runner = KeychainJobRunner::instance();
    if (value.isEmpty())
        return saveOutcome(runner.remove(service, account), account, true);
    return saveOutcome(runner.write(service, account, value.toUtf8()), account, false);
}

QString KeychainHelper::load(const QString &account)
{
    return loadOutcome(KeychainJobRunner::instance().read(service, account), account);
}

// The parameters are taken by value because the coroutine still needs the account after co_await,
// when the caller's strings may be gone.
QCoro::Task<bool> KeychainHelper::saveLater(QString value, QString account)
{
    KeychainJobRunner &runner = KeychainJobRunner::instance();
    const bool deleting = value.isEmpty();
    QFuture<KeychainJobRunner::Result> job
        = deleting ? runner.removeLater(service, account) : runner.writeLater(service, account, value.toUtf8());
    const KeychainJobRunner::Result result = co_await job;
    co_return saveOutcome(result, account, deleting);
}

QCoro::Task<QString> KeychainHelper::loadLater(QString account)
{
    QFuture<KeychainJobRunner::Result> job = KeychainJobRunner::instance().readLater(service, account);
    const KeychainJobRunner::Result result = co_await job;
    co_return loadOutcome(result, account);
}

void KeychainHelper::migrateFromDefaults(const QString &key, const QString &account)
{
    migrateFromDefaults(key, account, UserDefaults::standard());
}

void KeychainHelper::migrateFromDefaults(const QString &key, const QString &account, UserDefaults &defaults)
{
    const std::optional<QString> plain = defaults.string(key);
    // An empty copy stays where it is; passed to save() it would be a deletion.
    if (!plain || plain->isEmpty())
        return;
    // load() would not do here: it returns empty text for a failed read too, and the plain copy
    // could then overwrite a newer value.
    const auto existing = KeychainJobRunner::instance().read(service, account);
    switch (existing.status) {
    case Status::ok:
        // An item that is empty or not valid UTF-8 counts as no value and is replaced by the plain
        // copy below.
        if (!strictUtf8(existing.data).value_or(QString()).isEmpty()) {
            defaults.remove(key);  // the keyring's value wins
            return;
        }
        break;
    case Status::notFound:
        break;
    default:
        // Unknown whether the keyring holds a newer value: leave both alone until next start.
        logFailure("read", account, existing);
        return;
    }
    if (save(*plain, account))
        defaults.remove(key);
}
