#include "keychainhelper.h"
#include "keychainjobrunner.h"
#include "offlinedefaults.h"
#include "settingsstore.h"
#include "userdefaults.h"

#include <QDBusConnection>
#include <QDBusVirtualObject>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QtTest>

// What the application sees when the keyring cannot help: run once with no session bus at all,
// and once with a Secret Service that accepts every call and never answers (the way a locked
// keyring behaves while its password prompt waits). Reads are empty, saves report failure, the
// plain copy of a credential stays in the defaults, and no call waits beyond its bound.
namespace {

class SilentSecretService : public QDBusVirtualObject {
public:
    bool handleMessage(const QDBusMessage &, const QDBusConnection &) override
    {
        return true;
    }
    QString introspect(const QString &) const override
    {
        return {};
    }
};

bool silentMode()
{
    return qEnvironmentVariableIsSet("VELNORA_SILENT_SECRET_SERVICE");
}

}  // namespace

class TestKeychainUnavailable : public QObject {
    Q_OBJECT
    SilentSecretService m_service;

private Q_SLOTS:
    void initTestCase()
    {
        keepOffline(UserDefaults::standard());
        if (silentMode()) {
            QDBusConnection bus = QDBusConnection::sessionBus();
            QVERIFY2(bus.isConnected(), "run under dbus-run-session");
            QVERIFY(bus.registerService(QStringLiteral("org.freedesktop.secrets")));
            QVERIFY(bus.registerVirtualObject(QStringLiteral("/"), &m_service, QDBusConnection::SubPath));
            KeychainJobRunner::instance().setTimeout(std::chrono::milliseconds(500));
        } else {
            QVERIFY(!QDBusConnection::sessionBus().isConnected());
        }
    }

    void readsAreEmptyAndSavesFail()
    {
        const QString account = QStringLiteral("claudeApiKey");
        QCOMPARE(KeychainHelper::load(account), QString());
        QVERIFY(!KeychainHelper::save(QStringLiteral("sk-new"), account));
        QVERIFY(!KeychainHelper::save(QString(), account));
        QCOMPARE(KeychainHelper::load(account), QString());
    }

    void aStuckRequestMakesLaterOnesGiveUpAtOnce()
    {
        if (!silentMode())
            QSKIP("only a service that never answers leaves a request outstanding");
        const auto result = KeychainJobRunner::instance().read(KeychainHelper::service, QStringLiteral("groqApiKey"));
        QCOMPARE(result.status, KeychainJobRunner::Status::busy);
    }

    void migrationKeepsThePlainCopy()
    {
        QTemporaryDir dir;
        UserDefaults defaults(dir.filePath(QStringLiteral("Velnora.conf")));
        defaults.setString(QStringLiteral("geminiApiKey"), QStringLiteral("plain-copy"));
        KeychainHelper::migrateFromDefaults(QStringLiteral("geminiApiKey"), QStringLiteral("geminiApiKey"), defaults);
        QCOMPARE(defaults.string(QStringLiteral("geminiApiKey")), QStringLiteral("plain-copy"));
    }

    void theSettingsStoreReportsACredentialItCouldNotStore()
    {
        QTemporaryDir dir;
        UserDefaults defaults(dir.filePath(QStringLiteral("Velnora.conf")));
        keepOffline(defaults);  // the key set below would ask for its model list
        defaults.setString(QStringLiteral("notionApiKey"), QStringLiteral("plain-copy"));
        SettingsStore settings(defaults);
        QCOMPARE(settings.notionApiKey(), QString());  // never read from the plain copy
        QVERIFY(defaults.contains(QStringLiteral("notionApiKey")));

        QSignalSpy failed(&settings, &SettingsStore::credentialSaveFailed);
        settings.setClaudeApiKey(QStringLiteral("sk-ant"));
        QCOMPARE(settings.claudeApiKey(), QStringLiteral("sk-ant"));  // kept for this run
        QTRY_COMPARE(failed.size(), 1);
        QCOMPARE(failed.first().first().toString(), QStringLiteral("claudeApiKey"));
        QVERIFY(!defaults.contains(QStringLiteral("claudeApiKey")));  // and never in plain text
    }
};

QTEST_GUILESS_MAIN(TestKeychainUnavailable)
#include "tst_keychainunavailable.moc"
