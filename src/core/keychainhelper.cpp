#include "keychainhelper.h"

#include "keychainjobrunner.h"
#include "logging.h"
#include "userdefaults.h"

#include <QStringDecoder>

const QString KeychainHelper::service = QStringLiteral("com.tarvelin.Velnora");

namespace {

using Status = KeychainJobRunner::Status;

std::optional<QString> strictUtf8(const QByteArray &bytes)
{
    QStringDecoder decoder(QStringDecoder::Utf8, QStringDecoder::Flag::Stateless);
    QString text = decoder.decode(bytes);
    if (decoder.hasError())
        return std::nullopt;
    return text;
}

void logFailure(const char *what, const QString &account, const KeychainJobRunner::Result &result)
{
    qCWarning(apiLogger).noquote() << "Keychain" << what << "failed for" << account << "-" << result.error;
}

}  // namespace

bool KeychainHelper::save(const QString &value, const QString &account)
{
    KeychainJobRunner &runner = KeychainJobRunner::instance();
    if (value.isEmpty()) {
        const auto result = runner.remove(service, account);
        if (result.status == Status::ok || result.status == Status::notFound)
            return true;
        logFailure("delete", account, result);
        return false;
    }
    const auto result = runner.write(service, account, value.toUtf8());
    if (result.status == Status::ok)
        return true;
    logFailure("save", account, result);
    return false;
}

QString KeychainHelper::load(const QString &account)
{
    const auto result = KeychainJobRunner::instance().read(service, account);
    if (result.status != Status::ok) {
        if (result.status != Status::notFound)
            logFailure("read", account, result);
        return {};
    }
    return strictUtf8(result.data).value_or(QString());
}

void KeychainHelper::migrateFromDefaults(const QString &key, const QString &account)
{
    migrateFromDefaults(key, account, UserDefaults::standard());
}

void KeychainHelper::migrateFromDefaults(const QString &key, const QString &account, UserDefaults &defaults)
{
    const std::optional<QString> plain = defaults.string(key);
    if (!plain || plain->isEmpty())
        return;
    const auto existing = KeychainJobRunner::instance().read(service, account);
    switch (existing.status) {
    case Status::ok:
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
