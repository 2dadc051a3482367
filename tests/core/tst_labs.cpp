/*
 * Checks how Labs picks its first feature set, saves it under storageKey and changes it later.
 * init runs before each test function and each data row, and gives it a new defaults file, cleared
 * connector accounts and no custom-tools file. startingSet_data describes setups that startingSet
 * writes to those places before it builds a Labs. Other tests preset the stored list, or build a
 * second Labs over the same defaults to see what carries over. The saved list is read back from
 * the defaults, apart from the set held in memory.
 */
#include "apppaths.h"
#include "keychainhelper.h"
#include "labs.h"
#include "userdefaults.h"

#include <QFile>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QtTest>

#include <memory>

// The feature flags against a real defaults file, the real keyring (run under
// scripts/with-secret-service) and the custom-tools file in the test's own data folder.
namespace {

const QString kOnboarded = QStringLiteral("Velnora.hasCompletedOnboarding");
// init clears exactly these accounts, so an account that a row fills must be listed here or its
// value leaks into later rows.
const QStringList kConnectorAccounts{QStringLiteral("frappeApiKey"), QStringLiteral("airtableApiKey"),
                                     QStringLiteral("linearApiKey"), QStringLiteral("notionApiKey")};

// Comparing as sets ignores order and repeats; a test that cares about either has to compare the
// lists themselves.
QSet<QString> set(const QStringList &list)
{
    return QSet<QString>(list.cbegin(), list.cend());
}

}  // namespace

class TestLabs : public QObject {
    Q_OBJECT

    std::unique_ptr<QTemporaryDir> m_dir;
    std::unique_ptr<UserDefaults> m_defaults;

    QSet<QString> stored() const
    {
        // The marker keeps a missing or unreadable entry apart from a stored empty list, which
        // gives an empty set.
        return set(m_defaults->stringList(Labs::storageKey).value_or(QStringList{"<missing>"}));
    }

private Q_SLOTS:
    void init()
    {
        // The keyring is not part of the temporary folder, so its items must be cleared by hand;
        // saving an empty value does that.
        for (const QString &account : kConnectorAccounts)
            QVERIFY(KeychainHelper::save(QString(), account));
        // This path does not come from m_dir, so a new folder alone would leave the previous row's
        // tools in place. The result goes unchecked because having no file to remove is normal.
        QFile::remove(AppPaths::customToolsFile());
        m_dir = std::make_unique<QTemporaryDir>();
        m_defaults = std::make_unique<UserDefaults>(m_dir->filePath(QStringLiteral("Velnora.conf")));
    }

    void rawValues()
    {
        QStringList raw;
        for (Labs::Feature feature : Labs::allFeatures()) {
            raw.append(Labs::rawValue(feature));
            QCOMPARE(Labs::featureFromRawValue(Labs::rawValue(feature)), feature);
        }
        // These texts are the saved form of the features. If one changed, entries already stored
        // under the old text would no longer match a feature. This compares lists, so the order of
        // allFeatures counts too.
        QCOMPARE(raw, (QStringList{"connectors", "customTools", "skills", "todos", "company", "usage"}));
        // The lookup is exact: a different case, an underscore or an empty text gives no feature.
        QCOMPARE(Labs::featureFromRawValue(QStringLiteral("Todos")), std::nullopt);
        QCOMPARE(Labs::featureFromRawValue(QStringLiteral("custom_tools")), std::nullopt);
        QCOMPARE(Labs::featureFromRawValue(QString()), std::nullopt);
    }

    // Each row sets up only what its map names: "onboarded", "keys" (account -> value),
    // "frappeBaseURL", "customTools" (file bytes), "skillFolders", "todos" (bytes),
    // "companyContext".
    void startingSet_data()
    {
        QTest::addColumn<QVariantMap>("setup");
        QTest::addColumn<QStringList>("expected");

        const QVariantMap onboarded{{"onboarded", true}};
        // Works on a copy of the onboarded map, so one row's additions never reach another.
        const auto with = [&onboarded](const QVariantMap &more) {
            QVariantMap map = onboarded;
            map.insert(more);
            return map;
        };
        // The key, the company context and the tools would each switch a feature on for an
        // onboarded user; here the flag outweighs them all.
        QTest::newRow("new user: nothing, whatever is configured")
            << QVariantMap{{"onboarded", false},
                           {"keys", QVariantMap{{"frappeApiKey", "k"}}},
                           {"companyContext", "Boats"},
                           {"customTools", QByteArray("[{}]")}}
            << QStringList();
        QTest::newRow("onboarding never stored counts as not done")
            << QVariantMap{{"companyContext", "Boats"}} << QStringList();
        // For an onboarded user "usage" needs no configuration, so it appears in each row from
        // here on.
        QTest::newRow("existing user with nothing configured") << onboarded << QStringList{"usage"};
        QTest::newRow("a Notion key is not asked")
            << with({{"keys", QVariantMap{{"notionApiKey", "secret_n"}}}}) << QStringList{"usage"};
        // One of these three sources is enough for "connectors"; a Frappe site counts even without
        // its keys.
        QTest::newRow("a Frappe site without keys")
            << with({{"frappeBaseURL", "https://erp.example"}}) << QStringList{"usage", "connectors"};
        QTest::newRow("an Airtable key alone")
            << with({{"keys", QVariantMap{{"airtableApiKey", "pat"}}}}) << QStringList{"usage", "connectors"};
        QTest::newRow("a Linear key alone")
            << with({{"keys", QVariantMap{{"linearApiKey", "lin"}}}}) << QStringList{"usage", "connectors"};
        // Only a JSON array with at least one element counts. What the element holds does not
        // matter: a disabled tool and even null switch the feature on, while an object with a
        // filled array inside does not.
        QTest::newRow("custom tools: empty array") << with({{"customTools", QByteArray("[]")}}) << QStringList{"usage"};
        QTest::newRow("custom tools: an object")
            << with({{"customTools", QByteArray(R"({"tools": [1]})")}}) << QStringList{"usage"};
        QTest::newRow("custom tools: not JSON") << with({{"customTools", QByteArray("[{")}}) << QStringList{"usage"};
        QTest::newRow("custom tools: one disabled tool")
            << with({{"customTools", QByteArray(R"([{"name": "x", "enabled": false}])")}})
            << QStringList{"usage", "customTools"};
        QTest::newRow("custom tools: any element")
            << with({{"customTools", QByteArray("[null]")}}) << QStringList{"usage", "customTools"};
        // The number of entries decides, not their text, so a single empty string counts and an
        // empty list does not.
        QTest::newRow("skill folders: one empty text")
            << with({{"skillFolders", QStringList{""}}}) << QStringList{"usage", "skills"};
        QTest::newRow("skill folders: two")
            << with({{"skillFolders", QStringList{"/a", "/b"}}}) << QStringList{"usage", "skills"};
        QTest::newRow("skill folders: none") << with({{"skillFolders", QStringList()}}) << QStringList{"usage"};
        QTest::newRow("to-dos of 4 bytes") << with({{"todos", QByteArray("[{}]")}}) << QStringList{"usage"};
        QTest::newRow("to-dos of 5 bytes") << with({{"todos", QByteArray("[1,2]")}}) << QStringList{"usage", "todos"};
        // The text is not trimmed before the check, so a single space counts as context.
        QTest::newRow("company context of one space")
            << with({{"companyContext", " "}}) << QStringList{"usage", "company"};
        QTest::newRow("everything") << with({{"keys", QVariantMap{{"frappeApiKey", "k"}}},
                                             {"customTools", QByteArray("[{}]")},
                                             {"skillFolders", QStringList{"/skills"}},
                                             {"todos", QByteArray(R"([{"done":false}])")},
                                             {"companyContext", "Boats"}})
                                    << QStringList{"usage", "connectors", "customTools", "skills", "todos", "company"};
    }

    void startingSet()
    {
        QFETCH(QVariantMap, setup);
        QFETCH(QStringList, expected);

        // Written only when the row names it, so that a flag never stored can be told apart from a
        // stored false.
        if (setup.contains("onboarded"))
            m_defaults->setBoolean(kOnboarded, setup.value("onboarded").toBool());
        const QVariantMap keys = setup.value("keys").toMap();
        for (auto it = keys.cbegin(); it != keys.cend(); ++it)
            QVERIFY(KeychainHelper::save(it.value().toString(), it.key()));
        for (const char *key : {"frappeBaseURL", "companyContext"}) {
            if (setup.contains(key))
                m_defaults->setString(QString::fromLatin1(key), setup.value(key).toString());
        }
        if (setup.contains("skillFolders"))
            m_defaults->setStringList(QStringLiteral("skillFolders"), setup.value("skillFolders").toStringList());
        if (setup.contains("todos"))
            m_defaults->setData(QStringLiteral("todos"), setup.value("todos").toByteArray());
        if (setup.contains("customTools")) {
            // The file object lives only in this block. Leaving it closes the file and flushes the
            // bytes before Labs reads them.
            QFile file(AppPaths::customToolsFile());
            QVERIFY(file.open(QIODevice::WriteOnly));
            file.write(setup.value("customTools").toByteArray());
        }

        // Must run before a Labs exists: defaultFeatures only computes the set and leaves the key
        // unwritten, while the constructor below stores it.
        QCOMPARE(Labs::defaultFeatures(*m_defaults), set(expected));
        QVERIFY(!m_defaults->contains(Labs::storageKey));
        Labs labs(*m_defaults);
        QCOMPARE(labs.enabled(), set(expected));
        QCOMPARE(stored(), set(expected));
    }

    void aNewUserKeepsTheEmptySetAfterOnboarding()
    {
        {
            // Building a Labs is enough to store the empty set for a user who has not finished
            // onboarding.
            Labs labs(*m_defaults);
            QVERIFY(labs.enabled().isEmpty());
        }
        QVERIFY(m_defaults->contains(Labs::storageKey));
        m_defaults->setBoolean(kOnboarded, true);
        m_defaults->setString(QStringLiteral("companyContext"), QStringLiteral("Boats"));
        // Computed afresh, the set would now be "usage" and "company". It stays empty because a
        // stored list, even an empty one, is taken as it is.
        Labs later(*m_defaults);
        QVERIFY(later.enabled().isEmpty());
        QVERIFY(stored().isEmpty());
    }

    void anExistingUserGetsTheStartingSetOnce()
    {
        m_defaults->setBoolean(kOnboarded, true);
        m_defaults->setString(QStringLiteral("companyContext"), QStringLiteral("Boats"));
        {
            Labs labs(*m_defaults);
            QCOMPARE(labs.enabled(), set({"usage", "company"}));
        }
        // With these changes a new computation would give "usage" and "skills"; the second Labs
        // must still show the first result.
        m_defaults->setString(QStringLiteral("companyContext"), QString());
        m_defaults->setStringList(QStringLiteral("skillFolders"), {QStringLiteral("/skills")});
        Labs later(*m_defaults);
        QCOMPARE(later.enabled(), set({"usage", "company"}));
    }

    void unknownTextsAreKeptAndWrittenBack()
    {
        // "beta-x" matches no feature, so it must switch nothing on, yet it has to survive each
        // later write.
        m_defaults->setStringList(Labs::storageKey, {QStringLiteral("beta-x"), QStringLiteral("todos")});
        Labs labs(*m_defaults);
        for (Labs::Feature feature : Labs::allFeatures())
            QCOMPARE(labs.isEnabled(feature), feature == Labs::Feature::todos);

        // Attached after construction, so it counts only the signals that setEnabled causes.
        QSignalSpy changed(&labs, &Labs::enabledChanged);
        labs.setEnabled(Labs::Feature::skills, true);
        QCOMPARE(changed.size(), 1);
        QVERIFY(labs.isEnabled(Labs::Feature::skills));
        QCOMPARE(stored(), set({"beta-x", "todos", "skills"}));

        labs.setEnabled(Labs::Feature::todos, false);
        QCOMPARE(changed.size(), 2);
        QCOMPARE(stored(), set({"beta-x", "skills"}));
    }

    void everySwitchWritesTheWholeSet()
    {
        m_defaults->setStringList(Labs::storageKey, {QStringLiteral("usage"), QStringLiteral("usage")});
        Labs labs(*m_defaults);
        QCOMPARE(labs.enabled(), set({"usage"}));
        // Something else changed the stored value meanwhile: switching an off feature off
        // publishes nothing but still writes the set, repeats gone.
        m_defaults->setStringList(Labs::storageKey, {QStringLiteral("company")});
        QSignalSpy changed(&labs, &Labs::enabledChanged);
        // Memory still holds "usage" while the file says "company". The set in memory is written
        // without rereading the file, so "company" is lost.
        labs.setEnabled(Labs::Feature::connectors, false);
        QCOMPARE(changed.size(), 0);
        // Compares the raw list instead of using stored(), which would hide a repeated "usage".
        QCOMPARE(m_defaults->stringList(Labs::storageKey), QStringList{"usage"});
    }

    void aStoredValueThatIsNoListStartsAfresh()
    {
        // Bytes that are not a string list count as no stored set, so the starting set is computed
        // again. With onboarding done and nothing configured that is "usage" alone, hence the size
        // of 1.
        m_defaults->setData(Labs::storageKey, QByteArray("\x01\x02"));
        m_defaults->setBoolean(kOnboarded, true);
        QCOMPARE(Labs(*m_defaults).enabled().size(), 1);
    }
};

QTEST_GUILESS_MAIN(TestLabs)
#include "tst_labs.moc"
