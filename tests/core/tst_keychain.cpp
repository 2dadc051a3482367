/*
 * Runs KeychainHelper against a Secret Service on the session bus and checks results from two
 * sides: what load returns, and how many items the service itself finds for the account.
 * initTestCase has to come first, because the count needs a registered map type and a connected
 * bus. Saved items outlive the test function that wrote them, so the functions use different
 * account names, while the migration rows share one account and set its state at their start.
 */
#include "keychainhelper.h"
#include "keychainjobrunner.h"
#include "userdefaults.h"

#include <QDBusConnection>
#include <QDBusInterface>
#include <QDBusMetaType>
#include <QDBusReply>
#include <QTemporaryDir>
#include <QtTest>

using StringMap = QMap<QString, QString>;

namespace {

// The items of our service under one account, as the Secret Service itself reports them.
int itemCount(const QString &account)
{
    QDBusInterface secrets(QStringLiteral("org.freedesktop.secrets"), QStringLiteral("/org/freedesktop/secrets"),
                           QStringLiteral("org.freedesktop.Secret.Service"));
    const StringMap attributes{{QStringLiteral("server"), KeychainHelper::service}, {QStringLiteral("user"), account}};
    // The map can be sent as a D-Bus argument only once initTestCase has registered StringMap.
    const QDBusMessage reply = secrets.call(QStringLiteral("SearchItems"), QVariant::fromValue(attributes));
    // -1 matches no expected count, so a failed search cannot pass for an account without items.
    if (reply.type() != QDBusMessage::ReplyMessage || reply.arguments().size() != 2)
        return -1;
    const auto unlocked = qdbus_cast<QList<QDBusObjectPath>>(reply.arguments().at(0));
    const auto locked = qdbus_cast<QList<QDBusObjectPath>>(reply.arguments().at(1));
    // A locked item still exists, so both lists count: one unlocked and one locked duplicate give
    // 2, which fails a comparison with 1.
    return int(unlocked.size() + locked.size());
}

}  // namespace

class TestKeychain : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void initTestCase()
    {
        qDBusRegisterMetaType<StringMap>();
        QVERIFY2(QDBusConnection::sessionBus().isConnected(), "run under scripts/with-secret-service");
    }

    void savesLoadsReplacesAndDeletes()
    {
        const QString account = QStringLiteral("claudeApiKey");
        // Needs a keyring that holds nothing for this account yet; a leftover value fails here.
        QCOMPARE(KeychainHelper::load(account), QString());

        // The two characters outside ASCII show that the text survives its encoding in both
        // directions.
        QVERIFY(KeychainHelper::save(QStringLiteral("sk-first-é✓"), account));
        QCOMPARE(KeychainHelper::load(account), QStringLiteral("sk-first-é✓"));
        QCOMPARE(itemCount(account), 1);

        // Saving must replace, even when the value is unchanged. load could not show a second
        // item; the count of 1 below does.
        QVERIFY(KeychainHelper::save(QStringLiteral("sk-second"), account));
        QVERIFY(KeychainHelper::save(QStringLiteral("sk-second"), account));
        QCOMPARE(KeychainHelper::load(account), QStringLiteral("sk-second"));
        QCOMPARE(itemCount(account), 1);

        // An empty value deletes the item. load returns an empty string for a missing item too, so
        // only the count of 0 proves the deletion.
        QVERIFY(KeychainHelper::save(QString(), account));
        QCOMPARE(KeychainHelper::load(account), QString());
        QCOMPARE(itemCount(account), 0);
        // Clearing what is already gone is still a success.
        QVERIFY(KeychainHelper::save(QString(), account));
    }

    void accountsAreSeparateItems()
    {
        QVERIFY(KeychainHelper::save(QStringLiteral("key"), QStringLiteral("frappeApiKey")));
        QVERIFY(KeychainHelper::save(QStringLiteral("secret"), QStringLiteral("frappeApiSecret")));
        // Clearing one account must leave the other's item alone, although both share the same
        // service.
        QVERIFY(KeychainHelper::save(QString(), QStringLiteral("frappeApiSecret")));
        QCOMPARE(KeychainHelper::load(QStringLiteral("frappeApiKey")), QStringLiteral("key"));
        QCOMPARE(KeychainHelper::load(QStringLiteral("frappeApiSecret")), QString());
    }

    void bytesThatAreNotUtf8LoadAsEmpty()
    {
        const QString account = QStringLiteral("customtool.secret.BINARY");
        // Written through the job runner because save takes a QString and so cannot supply these
        // raw bytes. The ok status proves that an item exists, so the empty load comes from its
        // content: 0xff never occurs in UTF-8.
        const auto written = KeychainJobRunner::instance().write(
            KeychainHelper::service, account, QByteArray("\xff\xfe\x80 not text"), KeychainJobRunner::Encoding::binary);
        QCOMPARE(written.status, KeychainJobRunner::Status::ok);
        QCOMPARE(KeychainHelper::load(account), QString());
    }

    void migration_data()
    {
        QTest::addColumn<bool>("hasDefaults");
        QTest::addColumn<QString>("defaultsValue");
        QTest::addColumn<QString>("keychainValue");
        QTest::addColumn<QString>("expectedKeychain");
        QTest::addColumn<bool>("defaultsKept");

        QTest::newRow("nothing stored") << false << QString() << QString() << QString() << false;
        // A present but empty entry is not migrated and not removed, unlike the non-empty ones
        // below.
        QTest::newRow("empty copy stays") << true << QString() << QString() << QString() << true;
        QTest::newRow("moves into empty keychain")
            << true << QStringLiteral("sk-old") << QString() << QStringLiteral("sk-old") << false;
        QTest::newRow("keychain value wins")
            << true << QStringLiteral("sk-old") << QStringLiteral("sk-new") << QStringLiteral("sk-new") << false;
    }

    void migration()
    {
        QFETCH(bool, hasDefaults);
        QFETCH(QString, defaultsValue);
        QFETCH(QString, keychainValue);
        QFETCH(QString, expectedKeychain);
        QFETCH(bool, defaultsKept);

        QTemporaryDir dir;
        UserDefaults defaults(dir.filePath(QStringLiteral("Velnora.conf")));
        const QString account = QStringLiteral("openAIApiKey");
        // Resets the shared account for each row: an empty keychainValue deletes what the previous
        // row left behind.
        QVERIFY(KeychainHelper::save(keychainValue, account));
        if (hasDefaults)
            defaults.setString(account, defaultsValue);

        KeychainHelper::migrateFromDefaults(account, account, defaults);
        QCOMPARE(KeychainHelper::load(account), expectedKeychain);
        QCOMPARE(defaults.contains(account), defaultsKept);
        // In the last row "sk-old" meets "sk-new": the keychain keeps "sk-new" as its single item
        // and the defaults entry is gone.
        QCOMPARE(itemCount(account), expectedKeychain.isEmpty() ? 0 : 1);

        // A second start finds nothing more to do.
        KeychainHelper::migrateFromDefaults(account, account, defaults);
        QCOMPARE(KeychainHelper::load(account), expectedKeychain);
        QCOMPARE(defaults.contains(account), defaultsKept);
    }
};

QTEST_GUILESS_MAIN(TestKeychain)
#include "tst_keychain.moc"
