/*
 * Exercises SettingsStore from start-up through assignment and reload to the service it builds,
 * and looks for the results outside it: in the keyring, the defaults file, the autostart entry and
 * the requests a fake server receives. Tests usually prepare storage, build a store with
 * makeStore(), change it, and often build a second store to prove that the value was persisted.
 * Keyring, autostart entry and workspace outlast a single test, so init() resets them each time.
 * The executable also has a second mode, chosen in main(), in which it assigns one setting and
 * kills itself, so that a parent run can check what survived.
 */
#include "autostartentry.h"
#include "fakehttpserver.h"
#include "keychainhelper.h"
#include "modelcatalogue.h"
#include "offlinedefaults.h"
#include "pricingstore.h"
#include "settingsstore.h"
#include "userdefaults.h"
#include "workspaceprovisioner.h"

#include <QCoroTask>
#include <QFile>
#include <QProcess>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QtTest>

#include <csignal>
#include <memory>

// The settings store against the real keyring (run under scripts/with-secret-service) and a real
// defaults file.
namespace {

// Overwrites the accounts with an empty value, which a store reads as no key. The list comes from
// SettingsStore itself, so an account added there is cleared here without a change.
void clearKeychain()
{
    for (const QString &account : SettingsStore::credentialAccounts)
        QVERIFY(KeychainHelper::save(QString(), account));
}

// In the child: assign one setting by name, then die before anything could be flushed later.
[[noreturn]] void assignAndDie(const char *name, const char *value)
{
    // The child works on the application's own defaults, not a temporary file, because the parent
    // finds the result through the standard file path. Network access is cut before the store
    // exists, since building one starts a price refresh.
    keepOffline(UserDefaults::standard());
    SettingsStore settings;
    // The backend is an enum, so its text is converted and passed to the typed setter; the other
    // settings take a string through their property.
    if (qstrcmp(name, "selectedBackend") == 0)
        settings.setSelectedBackend(*aiBackendFromRawValue(QString::fromUtf8(value)));
    else
        settings.setProperty(name, QString::fromUtf8(value));
    // A credential is stored by the keyring in the background; a read queued behind the save
    // returns once it is done.
    if (SettingsStore::credentialAccounts.contains(QString::fromUtf8(name)))
        KeychainHelper::load(QString::fromUtf8(name));
    // SIGKILL can't be caught, so no destructor, exit handler or delayed write gets a chance to
    // save the value. The abort() after it keeps the promise of [[noreturn]], as raise() is
    // declared to return.
    std::raise(SIGKILL);
    std::abort();
}

// Takes the first argument of each recorded emission in the order of arrival, so that one
// comparison checks the platforms, their number and their sequence.
QList<ConnectorPlatform> platforms(const QSignalSpy &spy)
{
    QList<ConnectorPlatform> list;
    for (const QList<QVariant> &call : spy)
        list.append(call.at(0).value<ConnectorPlatform>());
    return list;
}

}  // namespace

class TestSettingsStore : public QObject {
    Q_OBJECT

    std::unique_ptr<QTemporaryDir> m_dir;
    // Declared after the directory, so at destruction the defaults go first, while the folder of
    // their file still exists.
    std::unique_ptr<UserDefaults> m_defaults;

    // Stores made within one test share the same defaults object. A second call therefore starts
    // from what the first store wrote, which is how the tests check that a value was really
    // stored.
    std::unique_ptr<SettingsStore> makeStore()
    {
        return std::make_unique<SettingsStore>(*m_defaults);
    }

private Q_SLOTS:
    // Runs once, for the application's defaults; init() does the same for the temporary defaults
    // that each test gets.
    void initTestCase()
    {
        keepOffline(UserDefaults::standard());
    }

    // Runs before every test and every data row. A new directory gives empty defaults, but the
    // keyring, the autostart entry and the shared workspace lie outside it and must be reset one
    // by one, or a key left by one row would show up as a stored value in the next.
    void init()
    {
        clearKeychain();
        m_dir = std::make_unique<QTemporaryDir>();
        m_defaults = std::make_unique<UserDefaults>(m_dir->filePath(QStringLiteral("Velnora.conf")));
        // Must precede the first makeStore() of the test; a test that wants a feed, like the price
        // feed one, overrides the address afterwards.
        keepOffline(*m_defaults);
        QFile::remove(AutostartEntry::filePath());
        WorkspaceProvisioner::shared().applyProxy(std::nullopt, std::nullopt);
        WorkspaceProvisioner::shared().setAllowedModels({});
    }

    // The start-up price refresh reads the feed the store's own defaults name, never the one of
    // the application's defaults.
    void thePriceFeedIsTheOneItsDefaultsName()
    {
        // Two servers, one named by each set of defaults, make a request to the wrong one visible.
        // Both addresses are written before the store is made, because start-up is what triggers
        // the fetch.
        FakeHttpServer own;
        FakeHttpServer application;
        m_defaults->setString(PricingStore::feedBaseURLKey, own.baseUrl());
        UserDefaults::standard().setString(PricingStore::feedBaseURLKey, application.baseUrl());
        const auto settings = makeStore();
        // The request arrives asynchronously, so this runs the event loop until it has been
        // recorded or the time limit passes.
        QTRY_COMPARE(own.requests().size(), 1);
        QCOMPARE(own.requests().first().path(), QStringLiteral("/api/pricing.json"));
        // An absence can't be waited for: the pause gives a stray request to the other server time
        // to arrive before the list is checked to be empty.
        QTest::qWait(100);
        QVERIFY(application.requests().isEmpty());
        UserDefaults::standard().remove(PricingStore::feedBaseURLKey);
    }

    void startsFromTheBuiltInValues()
    {
        const auto settings = makeStore();
        QCOMPARE(settings->selectedBackend(), AIBackend::ollama);
        QCOMPARE(settings->claudeModel(), QStringLiteral("claude-sonnet-4-6"));
        QCOMPARE(settings->openAIModel(), QStringLiteral("gpt-5.4"));
        QCOMPARE(settings->geminiModel(), QStringLiteral("gemini-3-pro"));
        QCOMPARE(settings->grokModel(), QStringLiteral("grok-4"));
        QCOMPARE(settings->groqModel(), QStringLiteral("llama-3.3-70b-versatile"));
        QCOMPARE(settings->ollamaBaseURL(), QStringLiteral("http://localhost:11434"));
        QCOMPARE(settings->ollamaModel(), QString());
        QCOMPARE(settings->claudeAvailableModels(),
                 (QStringList{QStringLiteral("claude-sonnet-4-6"), QStringLiteral("claude-opus-4-6"),
                              QStringLiteral("claude-haiku-4-5-20251001")}));
        QCOMPARE(settings->openAIAvailableModels().size(), 7);
        QCOMPARE(settings->geminiAvailableModels().size(), 3);
        QCOMPARE(settings->grokAvailableModels().size(), 5);
        QCOMPARE(settings->groqAvailableModels().size(), 4);
        QVERIFY(settings->ollamaAvailableModels().isEmpty());
        QVERIFY(settings->ollamaToolCapableModels().isEmpty());
        // An account name is also the name of the store's property, so one loop covers them all
        // and includes accounts added later.
        for (const QString &account : SettingsStore::credentialAccounts)
            QCOMPARE(settings->property(account.toUtf8()).toString(), QString());
        QCOMPARE(settings->companyContext(), QString());
        QCOMPARE(settings->launchAtLogin(), false);
        // No local model is chosen yet, as the empty ollamaModel above shows, and the current
        // model then falls back to the word ollama instead of an empty string.
        QCOMPARE(settings->currentModel(), QStringLiteral("ollama"));
        QVERIFY(!settings->hasConfiguredProvider());
    }

    // The key column serves twice, as the key in the defaults file and as the name of the property
    // read back.
    void readsWhatIsStored_data()
    {
        QTest::addColumn<QString>("key");
        QTest::addColumn<QString>("stored");
        QTest::addColumn<QString>("expected");

        QTest::newRow("backend raw value") << "selectedBackend"
                                           << "Claude"
                                           << "Claude";
        // Raw values are matched exactly: claude in lower case is as unknown as Mistral, and both
        // end at the built-in Ollama.
        QTest::newRow("backend in the wrong case") << "selectedBackend"
                                                   << "claude"
                                                   << "Ollama";
        QTest::newRow("backend unknown") << "selectedBackend"
                                         << "Mistral"
                                         << "Ollama";
        // A stored empty string counts as a choice. Only a missing key yields the built-in
        // llama-3.3-70b-versatile.
        QTest::newRow("empty model stays empty") << "groqModel"
                                                 << ""
                                                 << "";
        QTest::newRow("chosen model") << "claudeModel"
                                      << "claude-opus-4-6"
                                      << "claude-opus-4-6";
        QTest::newRow("server address") << "ollamaBaseURL"
                                        << "http://10.0.0.5:11434"
                                        << "http://10.0.0.5:11434";
        QTest::newRow("company context") << "companyContext"
                                         << "We sell boats.\nSmall ones."
                                         << "We sell boats.\nSmall ones.";
        QTest::newRow("frappe site") << "frappeBaseURL"
                                     << "https://erp.example"
                                     << "https://erp.example";
    }

    void readsWhatIsStored()
    {
        QFETCH(QString, key);
        QFETCH(QString, stored);
        QFETCH(QString, expected);
        // Written before the store is made, so the value has to come in through the store's
        // start-up read and not through a setter.
        m_defaults->setString(key, stored);
        const auto settings = makeStore();
        // The backend is compared by its raw value, since its property holds an enum and not text.
        const QString got = key == QLatin1String("selectedBackend") ? rawValue(settings->selectedBackend())
                                                                    : settings->property(key.toUtf8()).toString();
        QCOMPARE(got, expected);
    }

    // Keys an earlier version stored as pasted, blanks and line breaks around them, are read
    // without them: they could never go into a header as they are.
    void credentialsAreReadTrimmed()
    {
        // Two of the keys come from the keyring and the third from the plain defaults, so both
        // ways in are checked for trimming.
        QVERIFY(KeychainHelper::save(QStringLiteral("  sk-ant\n"), QStringLiteral("claudeApiKey")));
        QVERIFY(KeychainHelper::save(QStringLiteral("\tsecret_notion "), QStringLiteral("notionApiKey")));
        m_defaults->setString(QStringLiteral("groqApiKey"), QStringLiteral(" gsk-legacy\r\n"));
        const auto settings = makeStore();
        QCOMPARE(settings->claudeApiKey(), QStringLiteral("sk-ant"));
        QCOMPARE(settings->notionApiKey(), QStringLiteral("secret_notion"));
        QCOMPARE(settings->groqApiKey(), QStringLiteral("gsk-legacy"));
    }

    // Covers both cases of a key still lying in the plain defaults. The OpenAI key has no keyring
    // entry, so it's moved there. The Linear key has one, so lin-current wins and lin-legacy is
    // dropped. In both cases the plain copy must be gone afterwards.
    void movesLegacyCredentialsIntoTheKeyring()
    {
        m_defaults->setString(QStringLiteral("openAIApiKey"), QStringLiteral("sk-legacy"));
        m_defaults->setString(QStringLiteral("linearApiKey"), QStringLiteral("lin-legacy"));
        QVERIFY(KeychainHelper::save(QStringLiteral("lin-current"), QStringLiteral("linearApiKey")));

        // The move happens while the store is being built; no setter is called in this test.
        const auto settings = makeStore();
        QCOMPARE(settings->openAIApiKey(), QStringLiteral("sk-legacy"));
        QCOMPARE(KeychainHelper::load(QStringLiteral("openAIApiKey")), QStringLiteral("sk-legacy"));
        QVERIFY(!m_defaults->contains(QStringLiteral("openAIApiKey")));
        QCOMPARE(settings->linearApiKey(), QStringLiteral("lin-current"));
        QVERIFY(!m_defaults->contains(QStringLiteral("linearApiKey")));
    }

    void assignmentsAreStoredAtOnce_data()
    {
        QTest::addColumn<QString>("name");
        QTest::addColumn<bool>("credential");
        // The flag on each row tells the test where to look for the stored value: false for the
        // defaults file, true for the keyring.
        for (const char *name : {"claudeModel", "openAIModel", "geminiModel", "grokModel", "groqModel", "ollamaBaseURL",
                                 "ollamaModel", "companyContext", "frappeBaseURL"})
            QTest::newRow(name) << QString::fromLatin1(name) << false;
        for (const QString &account : SettingsStore::credentialAccounts)
            QTest::newRow(qPrintable(account)) << account << true;
    }

    void assignmentsAreStoredAtOnce()
    {
        QFETCH(QString, name);
        QFETCH(bool, credential);
        const QString value = QStringLiteral("value of ") + name;
        {
            // The store lives only in this block, so the checks below read from storage after it
            // has been destroyed.
            const auto settings = makeStore();
            // For a name that isn't a declared property, QObject creates a dynamic one and returns
            // false, so a misspelled row fails here instead of passing on its own echo.
            QVERIFY(settings->setProperty(name.toUtf8(), value));
            QCOMPARE(settings->property(name.toUtf8()).toString(), value);
        }
        if (credential) {
            QCOMPARE(KeychainHelper::load(name), value);
            QVERIFY(!m_defaults->contains(name));  // never a plain copy
        } else {
            QCOMPARE(m_defaults->string(name), value);
        }
        // Reads the value back through a new store, which closes the circle from setter to storage
        // to start-up.
        QCOMPARE(makeStore()->property(name.toUtf8()).toString(), value);
    }

    void aSettingSurvivesAKillRightAfterItsAssignment_data()
    {
        QTest::addColumn<QString>("name");
        QTest::addColumn<QString>("value");
        QTest::newRow("plain value") << "grokModel"
                                     << "grok-code-fast-1";
        QTest::newRow("credential") << "groqApiKey"
                                    << "gsk-after-kill";
        QTest::newRow("backend") << "selectedBackend"
                                 << "Gemini";
    }

    // Shows that a setting is on disk, or in the keyring, as soon as its setter returns. The
    // assignment is made in a separate process that kills itself, because a store destroyed
    // normally could still save late and hide a delayed write.
    void aSettingSurvivesAKillRightAfterItsAssignment()
    {
        QFETCH(QString, name);
        QFETCH(QString, value);
        QProcess child;
        // Starts this same executable again; main() recognises the first argument and runs the
        // assignment instead of the tests.
        child.start(QCoreApplication::applicationFilePath(), {QStringLiteral("--assign-and-die"), name, value});
        QVERIFY(child.waitForFinished(60000));
        // Proves that the child was ended by a signal. A normal exit would mean that it never took
        // the assignment path, and the value below would say nothing.
        QCOMPARE(child.exitStatus(), QProcess::CrashExit);

        // A new object over the same file is used rather than UserDefaults::standard(), so the
        // value comes from what the child left on disk and not from an instance this process
        // already holds.
        UserDefaults standard(UserDefaults::standardFilePath());
        SettingsStore settings(standard);
        const QString got = name == QLatin1String("selectedBackend") ? rawValue(settings.selectedBackend())
                                                                     : settings.property(name.toUtf8()).toString();
        QCOMPARE(got, value);
    }

    void providerKeysAskForTheirModelList()
    {
        const auto settings = makeStore();
        QSignalSpy refresh(settings.get(), &SettingsStore::modelListRefreshRequested);
        QSignalSpy connectorRefresh(settings.get(), &SettingsStore::connectorRefreshRequested);
        QSignalSpy connectorCleared(settings.get(), &SettingsStore::connectorDigestCleared);

        // Stored behind the back of the store, which read an empty key at start-up. Assigning an
        // empty key next changes nothing in the store's memory, yet the keyring must end up empty:
        // the setter has to write even when its value looks unchanged.
        QVERIFY(KeychainHelper::save(QStringLiteral("sk-old"), QStringLiteral("claudeApiKey")));
        settings->setClaudeApiKey(QString());
        QCOMPARE(KeychainHelper::load(QStringLiteral("claudeApiKey")), QString());
        // Removing a key asks for no model list, as there is nothing to ask with.
        QCOMPARE(refresh.size(), 0);

        settings->setClaudeApiKey(QStringLiteral("sk-ant"));
        // Entering the same key again is a request to try again, so it counts: two for Claude and
        // one for Groq make 3.
        settings->setClaudeApiKey(QStringLiteral("sk-ant"));
        settings->setGroqApiKey(QStringLiteral("gsk"));
        QCOMPARE(refresh.size(), 3);
        QCOMPARE(refresh.at(0).at(0).value<AIBackend>(), AIBackend::claude);
        QCOMPARE(refresh.at(1).at(0).value<AIBackend>(), AIBackend::claude);
        QCOMPARE(refresh.at(2).at(0).value<AIBackend>(), AIBackend::groq);

        // Search keys belong neither to a model backend nor to a connector, so they are stored
        // without any of the three signals.
        settings->setSerperApiKey(QStringLiteral("serper"));
        settings->setFirecrawlApiKey(QStringLiteral("fc"));
        QCOMPARE(refresh.size(), 3);
        QCOMPARE(connectorRefresh.size(), 0);
        QCOMPARE(connectorCleared.size(), 0);
        QCOMPARE(KeychainHelper::load(QStringLiteral("serperApiKey")), QStringLiteral("serper"));
    }

    // A key pasted with a line break would fit no request header.
    void credentialsAreSavedTrimmed()
    {
        const auto settings = makeStore();
        QSignalSpy refresh(settings.get(), &SettingsStore::modelListRefreshRequested);
        for (const QString &account : SettingsStore::credentialAccounts) {
            // The value is wrapped in blanks, a tab and a line break. It must be clean in the
            // store at once, not just after a reload, and the same in the keyring.
            QVERIFY(settings->setProperty(account.toUtf8(), QStringLiteral(" \tkey of %1\r\n").arg(account)));
            QCOMPARE(settings->property(account.toUtf8()).toString(), QStringLiteral("key of ") + account);
            QCOMPARE(KeychainHelper::load(account), QStringLiteral("key of ") + account);
        }
        QCOMPARE(refresh.size(), 5);  // one per hosted backend

        // Nothing but blanks is no key: no list is asked for with it.
        settings->setOpenAIApiKey(QStringLiteral("  \n"));
        QCOMPARE(settings->openAIApiKey(), QString());
        QCOMPARE(refresh.size(), 5);
    }

    // A connector is refreshed once its credentials are complete and has its digest cleared while
    // they are not. Frappe shows this with three values, while Notion, Airtable and Linear depend
    // on a single key.
    void connectorCredentialsRefreshOrClearTheirDigest()
    {
        const auto settings = makeStore();
        QSignalSpy refresh(settings.get(), &SettingsStore::connectorRefreshRequested);
        QSignalSpy cleared(settings.get(), &SettingsStore::connectorDigestCleared);

        settings->setFrappeBaseURL(QStringLiteral("https://erp.example"));
        settings->setFrappeApiKey(QStringLiteral("key"));
        // Address and key alone don't complete the set, so each of the two assignments clears; the
        // secret then brings the first refresh.
        QCOMPARE(platforms(cleared), (QList{ConnectorPlatform::frappe, ConnectorPlatform::frappe}));
        settings->setFrappeApiSecret(QStringLiteral("secret"));
        QCOMPARE(platforms(refresh), QList{ConnectorPlatform::frappe});

        // Taking one part away makes the set incomplete again, the third clearing, and giving it
        // back brings the second refresh.
        settings->setFrappeApiSecret(QString());
        QCOMPARE(platforms(cleared).size(), 3);
        settings->setFrappeApiSecret(QStringLiteral("secret"));
        QCOMPARE(platforms(refresh), (QList{ConnectorPlatform::frappe, ConnectorPlatform::frappe}));

        // Emptying the spies lets the checks below name only the signals of the single-key
        // connectors.
        refresh.clear();
        cleared.clear();
        // Assigning an empty key clears the digest even though no Notion key was set before.
        settings->setNotionApiKey(QString());
        settings->setAirtableApiKey(QStringLiteral("pat"));
        settings->setLinearApiKey(QStringLiteral("lin"));
        QCOMPARE(platforms(cleared), QList{ConnectorPlatform::notion});
        QCOMPARE(platforms(refresh), (QList{ConnectorPlatform::airtable, ConnectorPlatform::linear}));
    }

    void launchAtLoginWritesTheAutostartEntry()
    {
        const auto settings = makeStore();
        QSignalSpy changed(settings.get(), &SettingsStore::launchAtLoginChanged);
        settings->setLaunchAtLogin(true);
        QVERIFY(settings->launchAtLogin());
        QCOMPARE(changed.size(), 1);
        // The path is built from XDG_CONFIG_HOME as the environment gives it, so the test needs
        // that variable to be set.
        QCOMPARE(AutostartEntry::filePath(),
                 qEnvironmentVariable("XDG_CONFIG_HOME") + QStringLiteral("/autostart/velnora.desktop"));
        QFile entry(AutostartEntry::filePath());
        QVERIFY(entry.open(QIODevice::ReadOnly));
        const QByteArray text = entry.readAll();
        QVERIFY(text.startsWith("[Desktop Entry]\n"));
        QVERIFY(text.contains("\nType=Application\n"));
        // The path is expected without quotes or escapes, which holds as long as the test
        // executable lies in a path without spaces or reserved characters; execValues() covers
        // those.
        QVERIFY(text.contains("\nExec=" + QCoreApplication::applicationFilePath().toUtf8() + "\n"));
        // A new store reports the switch as on, so the state is recovered from outside the first
        // store, and it is gone again once the entry has been removed below.
        QVERIFY(makeStore()->launchAtLogin());

        settings->setLaunchAtLogin(false);
        QVERIFY(!QFile::exists(AutostartEntry::filePath()));
        QVERIFY(!makeStore()->launchAtLogin());
    }

    // In a desktop entry, Hidden=true means that the entry is to be treated as if it were deleted,
    // so the presence of the file isn't enough to count as enabled.
    void aHiddenAutostartEntryIsNotEnabled()
    {
        // The folder may not exist yet, and QFile creates a file but not its parent directories.
        QVERIFY(QDir().mkpath(QFileInfo(AutostartEntry::filePath()).absolutePath()));
        QFile entry(AutostartEntry::filePath());
        QVERIFY(entry.open(QIODevice::WriteOnly));
        entry.write("[Desktop Entry]\nType=Application\nExec=velnora\nHidden=true\n");
        // Closing flushes the text to disk, so the store doesn't read an empty or partial file.
        entry.close();
        QVERIFY(!makeStore()->launchAtLogin());
    }

    void aFailedRegistrationIsUndone()
    {
        // A plain file where the autostart folder should be: the entry cannot be written.
        const QString folder = QFileInfo(AutostartEntry::filePath()).absolutePath();
        // The folder has to go first, as a file of the same name can't be created while it exists.
        QDir(folder).removeRecursively();
        QFile blocker(folder);
        QVERIFY(blocker.open(QIODevice::WriteOnly));
        blocker.close();

        const auto settings = makeStore();
        QSignalSpy changed(settings.get(), &SettingsStore::launchAtLoginChanged);
        settings->setLaunchAtLogin(true);
        QCOMPARE(settings->launchAtLogin(), false);
        // The setter announces true before it knows the outcome, then false once writing has
        // failed, so a bound switch moves back by itself.
        QCOMPARE(changed.size(), 2);  // the change and its reversal
        // Without this the blocking file would stay where later tests and runs need the autostart
        // folder.
        QFile::remove(folder);
    }

    void execValues_data()
    {
        QTest::addColumn<QString>("program");
        QTest::addColumn<QString>("expected");
        QTest::newRow("plain") << "/usr/bin/velnora"
                               << "/usr/bin/velnora";
        // A percent sign starts a field code in an Exec line, so a literal one is doubled; it
        // doesn't call for quotes.
        QTest::newRow("percent") << "/opt/100%/velnora"
                                 << "/opt/100%%/velnora";
        QTest::newRow("space") << "/home/me/My Apps/velnora"
                               << "\"/home/me/My Apps/velnora\"";
        // Escaping happens in two layers. Inside quotes the dollar sign, the double quote and the
        // backslash each get a backslash, and the string rules of the file then double every
        // backslash. So the dollar sign and the quote end up behind two backslashes, and the
        // single backslash becomes four.
        QTest::newRow("reserved") << "/tmp/a$b\"c\\d"
                                  << "\"/tmp/a\\\\$b\\\\\"c\\\\\\\\d\"";
    }

    void execValues()
    {
        QFETCH(QString, program);
        QFETCH(QString, expected);
        QCOMPARE(AutostartEntry::execValue(program), expected);
    }

    // Names are recognised by how they begin, whatever their case, and a name that fits no known
    // family goes to Groq.
    void backendForModel_data()
    {
        QTest::addColumn<QString>("model");
        QTest::addColumn<QString>("backend");
        QTest::newRow("claude, any case") << "Claude-3-Opus"
                                          << "Claude";
        QTest::newRow("gpt") << "gpt-4o"
                             << "OpenAI";
        QTest::newRow("o3") << "o3-mini"
                            << "OpenAI";
        QTest::newRow("o1") << "o1"
                            << "OpenAI";
        QTest::newRow("o4") << "o4-mini"
                            << "OpenAI";
        QTest::newRow("chatgpt") << "chatgpt-4o-latest"
                                 << "OpenAI";
        // The letter o alone isn't enough: a digit such as 1, 3 or 4 has to follow, or
        // omni-moderation would be sent to OpenAI.
        QTest::newRow("omni is not o1") << "omni-moderation"
                                        << "Groq";
        QTest::newRow("gemma is not gemini") << "gemma2-9b-it"
                                             << "Groq";
        QTest::newRow("gemini") << "gemini-2.5-pro"
                                << "Gemini";
        QTest::newRow("grok") << "grok-code-fast-1"
                              << "Grok";
        // A name can't reveal that a model runs locally, so llama3.1 leads to Groq and not to
        // Ollama.
        QTest::newRow("local model") << "llama3.1"
                                     << "Groq";
    }

    void backendForModel()
    {
        QFETCH(QString, model);
        QFETCH(QString, backend);
        // The leading colons are needed: this test method has the same name and would otherwise
        // hide the free function.
        QCOMPARE(rawValue(::backendForModel(model)), backend);
    }

    // One call has to change two settings, the backend derived from the name and that backend's
    // own model, and leave the models of the other backends as they were.
    void selectingAModelSelectsItsBackend()
    {
        const auto settings = makeStore();
        QSignalSpy current(settings.get(), &SettingsStore::currentModelChanged);
        settings->selectModel(QStringLiteral("gpt-4o"));
        QCOMPARE(m_defaults->string(QStringLiteral("selectedBackend")), QStringLiteral("OpenAI"));
        QCOMPARE(m_defaults->string(QStringLiteral("openAIModel")), QStringLiteral("gpt-4o"));
        // Only the model of the backend just selected is written; Claude's built-in value is still
        // read but hasn't been stored.
        QVERIFY(!m_defaults->contains(QStringLiteral("claudeModel")));
        QCOMPARE(settings->claudeModel(), QStringLiteral("claude-sonnet-4-6"));
        QCOMPARE(settings->currentModel(), QStringLiteral("gpt-4o"));
        // Checks only that the change was announced, not how often, since backend and model both
        // change within the call.
        QVERIFY(!current.isEmpty());

        settings->selectModel(QStringLiteral("Claude-Opus-4-6"));
        QCOMPARE(settings->selectedBackend(), AIBackend::claude);
        QCOMPARE(settings->claudeModel(), QStringLiteral("Claude-Opus-4-6"));  // case kept
        QCOMPARE(settings->openAIModel(), QStringLiteral("gpt-4o"));

        // Going back to the local backend shows the fallback word until a local model is chosen,
        // and the chosen name from then on.
        settings->setSelectedBackend(AIBackend::ollama);
        QCOMPARE(settings->currentModel(), QStringLiteral("ollama"));
        settings->setOllamaModel(QStringLiteral("qwen3:8b"));
        QCOMPARE(settings->currentModel(), QStringLiteral("qwen3:8b"));
    }

    // Whether the chosen backend can answer: another backend's key does not make it so.
    void configuredProvider()
    {
        const auto settings = makeStore();
        QVERIFY(!settings->hasConfiguredProvider());
        QSignalSpy changed(settings.get(), &SettingsStore::hasConfiguredProviderChanged);
        settings->setGroqApiKey(QStringLiteral("gsk"));
        QVERIFY(!settings->hasConfiguredProvider());  // the local backend is chosen
        settings->setSelectedBackend(AIBackend::groq);
        QVERIFY(settings->hasConfiguredProvider());
        settings->setGroqApiKey(QString());
        QVERIFY(!settings->hasConfiguredProvider());
        settings->setSelectedBackend(AIBackend::ollama);
        settings->setOllamaAvailableModels({QStringLiteral("llama3.1:8b")});
        QVERIFY(settings->hasConfiguredProvider());
        // Only real flips are signalled: selecting Groq turns it on, removing its key turns it
        // off, and the local model turns it on again. Setting the key while Ollama was selected,
        // and returning to Ollama without models, changed nothing.
        QCOMPARE(changed.size(), 3);
        // A search key is not a model provider.
        settings->setOllamaAvailableModels({});
        settings->setBraveSearchApiKey(QStringLiteral("brave"));
        QVERIFY(!settings->hasConfiguredProvider());
        // The fourth change comes from emptying the local model list; the search key adds none.
        QCOMPARE(changed.size(), 4);

        // A workspace that supplies the models makes any choice ready, and tells so.
        WorkspaceProvisioner::shared().setAllowedModels({QStringLiteral("gpt-5.4")});
        // This completes the workspace's side: the allowed model set just before supplies nothing
        // without a proxy. The store follows the workspace's change by itself, which gives the
        // fifth signal, although no setting of its own was touched.
        WorkspaceProvisioner::shared().applyProxy(QStringLiteral("https://proxy.example"), QStringLiteral("tok"));
        QVERIFY(settings->hasConfiguredProvider());
        QCOMPARE(changed.size(), 5);
    }

    // A workspace proxy is used only while the workspace supplies the models: one that allows
    // none, or whose address may not carry a token, leaves the user's own key in force.
    void aProxyThatSuppliesNoModelsIsNotUsed_data()
    {
        QTest::addColumn<QString>("proxyBase");
        QTest::addColumn<QStringList>("allowed");
        QTest::newRow("no allowed model") << QStringLiteral("https://proxy.example") << QStringList();
        QTest::newRow("plain http to another host")
            << QStringLiteral("http://proxy.example") << QStringList{QStringLiteral("gpt-5.4")};
        // The test turns this into an address that is present but empty, not into an absent one.
        QTest::newRow("no address") << QString() << QStringList{QStringLiteral("gpt-5.4")};
    }
    void aProxyThatSuppliesNoModelsIsNotUsed()
    {
        QFETCH(QString, proxyBase);
        QFETCH(QStringList, allowed);
        const auto settings = makeStore();
        settings->setSelectedBackend(AIBackend::openai);
        settings->setOpenAIApiKey(QStringLiteral("key-OpenAI"));
        // The token is the same in every row, so the address or the model list must be what rules
        // the proxy out.
        WorkspaceProvisioner::shared().applyProxy(proxyBase, QStringLiteral("ws-token"));
        WorkspaceProvisioner::shared().setAllowedModels(allowed);
        // Asked for after the workspace was changed, so the configuration has to reflect the
        // workspace as it is now and not as it was when the store was made.
        const ServiceConfiguration config = settings->serviceConfiguration();
        QCOMPARE(config.apiKey, QStringLiteral("key-OpenAI"));
        QCOMPARE(config.baseURL, QStringLiteral("https://api.openai.com/v1"));
    }

    // The factory's client sends to the configured endpoint with the configured credential and
    // model. The proxy is a loopback fake server, so every hosted backend can be checked alike.
    void makeServiceReachesItsEndpoint_data()
    {
        QTest::addColumn<QString>("backend");
        QTest::addColumn<bool>("proxied");
        QTest::addColumn<QString>("path");
        QTest::addColumn<QByteArray>("credentialHeader");
        QTest::addColumn<QByteArray>("credential");

        QTest::newRow("claude proxied") << "Claude" << true << "/anthropic/v1/messages" << QByteArray("Authorization")
                                        << QByteArray("Bearer ws-token");
        QTest::newRow("gemini proxied") << "Gemini" << true
                                        << "/gemini/v1beta/models/gemini-3-pro:streamGenerateContent"
                                        << QByteArray("Authorization") << QByteArray("Bearer ws-token");
        QTest::newRow("openai proxied") << "OpenAI" << true << "/openai/v1/chat/completions"
                                        << QByteArray("Authorization") << QByteArray("Bearer ws-token");
        QTest::newRow("grok proxied") << "Grok" << true << "/xai/v1/chat/completions" << QByteArray("Authorization")
                                      << QByteArray("Bearer ws-token");
        QTest::newRow("groq proxied") << "Groq" << true << "/groq/v1/chat/completions" << QByteArray("Authorization")
                                      << QByteArray("Bearer ws-token");
        // An empty header name tells the test to skip the credential check, since the local server
        // is sent no key.
        QTest::newRow("ollama direct") << "Ollama" << false << "/api/chat" << QByteArray() << QByteArray();
    }
    void makeServiceReachesItsEndpoint()
    {
        QFETCH(QString, backend);
        QFETCH(bool, proxied);
        QFETCH(QString, path);
        QFETCH(QByteArray, credentialHeader);
        QFETCH(QByteArray, credential);

        FakeHttpServer server;
        const auto settings = makeStore();
        // The user's own keys begin with key-, so the checks at the end can find one that slipped
        // into a proxied request.
        settings->setClaudeApiKey(QStringLiteral("key-Claude"));
        settings->setGroqApiKey(QStringLiteral("key-Groq"));
        settings->setOllamaBaseURL(server.baseUrl());
        settings->setOllamaModel(QStringLiteral("llama3.2"));
        settings->setSelectedBackend(*aiBackendFromRawValue(backend));
        if (proxied) {
            // Plain http is accepted here because the fake server listens on the loopback address.
            WorkspaceProvisioner::shared().applyProxy(server.baseUrl(), QStringLiteral("ws-token"));
            // The list must not be empty, or the workspace would supply nothing and the store
            // would fall back to the user's own key.
            WorkspaceProvisioner::shared().setAllowedModels({settings->currentModel()});
        }

        const AIServicePtr service = settings->makeService();
        QCOMPARE(service->modelName(), settings->currentModel());
        EventStream stream = service->stream({ChatMessage::user(QStringLiteral("Hi"))}, {});
        // Searches all the recorded requests and not just the first, because others may reach the
        // same server before the chat request does.
        const auto reachedChat = [&] {
            for (const RecordedRequest &request : server.requests())
                if (request.path() == path)
                    return true;
            return false;
        };
        QTRY_VERIFY_WITH_TIMEOUT(reachedChat(), 10000);
        // Only requests to the chat path are examined for credentials; the others are passed over.
        for (const RecordedRequest &request : server.requests()) {
            if (request.path() != path)
                continue;
            if (!credentialHeader.isEmpty())
                QCOMPARE(request.header(credentialHeader), credential);
            // These are the headers in which the Claude and Gemini services take a key of their
            // own. A proxied request must carry the workspace token in Authorization alone.
            QVERIFY(!request.hasHeader("x-api-key"));
            QVERIFY(!request.hasHeader("x-goog-api-key"));
            QVERIFY(!request.body.contains("key-"));
        }
        // The target includes the query string, where Gemini's interface would also accept a key.
        // The list can't be empty here, as the wait above has already found a request.
        QVERIFY(!server.requests().constFirst().target.contains("key"));
    }

    void serviceConfiguration_data()
    {
        QTest::addColumn<QString>("backend");
        QTest::addColumn<QVariant>("proxyBase");  // invalid: absent
        QTest::addColumn<QVariant>("proxyToken");  // invalid: absent
        QTest::addColumn<QString>("apiKey");
        QTest::addColumn<QString>("baseURL");
        QTest::addColumn<QString>("model");
        QTest::addColumn<bool>("proxied");

        // An invalid QVariant stands for an absent value, which keeps it apart from a present but
        // empty string in the table.
        const QVariant none;
        const QVariant base(QStringLiteral("https://proxy.example/ws"));
        const QVariant token(QStringLiteral("ws-token"));

        // Claude and Gemini get an empty base address, while the remaining backends are given a
        // complete one.
        QTest::newRow("claude direct") << "Claude" << none << none << "key-Claude"
                                       << ""
                                       << "claude-sonnet-4-6" << false;
        QTest::newRow("openai direct") << "OpenAI" << none << none << "key-OpenAI"
                                       << "https://api.openai.com/v1"
                                       << "gpt-5.4" << false;
        QTest::newRow("gemini direct") << "Gemini" << none << none << "key-Gemini"
                                       << ""
                                       << "gemini-3-pro" << false;
        QTest::newRow("grok direct") << "Grok" << none << none << "key-Grok"
                                     << "https://api.x.ai/v1"
                                     << "grok-4" << false;
        QTest::newRow("groq direct") << "Groq" << none << none << "key-Groq"
                                     << "https://api.groq.com/openai/v1"
                                     << "llama-3.3-70b-versatile" << false;
        QTest::newRow("ollama direct") << "Ollama" << none << none << ""
                                       << "http://localhost:11434"
                                       << "" << false;

        // The last column tells whether the proxy travels in its own field, not whether one is
        // used. Claude and Gemini have it there with the base address left empty; for OpenAI, Grok
        // and Groq it's worked into the base address, so those rows say false although they go
        // through the proxy.
        QTest::newRow("claude proxied") << "Claude" << base << token << "ws-token"
                                        << ""
                                        << "claude-sonnet-4-6" << true;
        QTest::newRow("openai proxied") << "OpenAI" << base << token << "ws-token"
                                        << "https://proxy.example/ws/openai/v1"
                                        << "gpt-5.4" << false;
        QTest::newRow("gemini proxied") << "Gemini" << base << token << "ws-token"
                                        << ""
                                        << "gemini-3-pro" << true;
        QTest::newRow("grok proxied") << "Grok" << base << token << "ws-token"
                                      << "https://proxy.example/ws/xai/v1"
                                      << "grok-4" << false;
        QTest::newRow("groq proxied") << "Groq" << base << token << "ws-token"
                                      << "https://proxy.example/ws/groq/v1"
                                      << "llama-3.3-70b-versatile" << false;
        QTest::newRow("ollama never proxied") << "Ollama" << base << token << ""
                                              << "http://localhost:11434"
                                              << "" << false;

        // From here on the proxy is incomplete or unusable in most rows, and the user's own key
        // and the usual address must return together; a mix would send a credential to the wrong
        // server.
        QTest::newRow("token without base") << "Groq" << none << token << "key-Groq"
                                            << "https://api.groq.com/openai/v1"
                                            << "llama-3.3-70b-versatile" << false;
        QTest::newRow("base without token") << "Claude" << base << none << "key-Claude"
                                            << ""
                                            << "claude-sonnet-4-6" << false;
        QTest::newRow("empty base") << "OpenAI" << QVariant(QString()) << token << "key-OpenAI"
                                    << "https://api.openai.com/v1"
                                    << "gpt-5.4" << false;
        // Without scheme and host the text is no usable address, so it's treated like a missing
        // one.
        QTest::newRow("relative base") << "OpenAI" << QVariant(QStringLiteral("proxy/ws")) << token << "key-OpenAI"
                                       << "https://api.openai.com/v1"
                                       << "gpt-5.4" << false;
        QTest::newRow("plain http elsewhere")
            << "Claude" << QVariant(QStringLiteral("http://proxy.example")) << token << "key-Claude"
            << ""
            << "claude-sonnet-4-6" << false;
        QTest::newRow("plain http to loopback")
            << "Grok" << QVariant(QStringLiteral("http://127.0.0.1:8080")) << token << "ws-token"
            << "http://127.0.0.1:8080/xai/v1"
            << "grok-4" << false;
        // The parts are joined as plain text, without tidying, so a base that ends in a slash
        // gives a double slash before groq.
        QTest::newRow("trailing slash kept as text")
            << "Groq" << QVariant(QStringLiteral("https://proxy.example/")) << token << "ws-token"
            << "https://proxy.example//groq/v1"
            << "llama-3.3-70b-versatile" << false;
    }

    void serviceConfiguration()
    {
        QFETCH(QString, backend);
        QFETCH(QVariant, proxyBase);
        QFETCH(QVariant, proxyToken);
        QFETCH(QString, apiKey);
        QFETCH(QString, baseURL);
        QFETCH(QString, model);
        QFETCH(bool, proxied);

        const auto settings = makeStore();
        // Each hosted backend gets a different key, so the key in the result shows which one was
        // picked.
        settings->setClaudeApiKey(QStringLiteral("key-Claude"));
        settings->setOpenAIApiKey(QStringLiteral("key-OpenAI"));
        settings->setGeminiApiKey(QStringLiteral("key-Gemini"));
        settings->setGrokApiKey(QStringLiteral("key-Grok"));
        settings->setGroqApiKey(QStringLiteral("key-Groq"));
        settings->setSelectedBackend(*aiBackendFromRawValue(backend));
        // Keeps the two cases apart for applyProxy(): an invalid variant becomes an absent value,
        // while an empty string stays present.
        const auto optionalText
            = [](const QVariant &v) { return v.isValid() ? std::optional<QString>(v.toString()) : std::nullopt; };
        WorkspaceProvisioner::shared().applyProxy(optionalText(proxyBase), optionalText(proxyToken));
        // One allowed model is enough to bring the proxy into force for any hosted backend. It
        // needn't be the selected one: the proxied Claude row expects claude-sonnet-4-6, which
        // isn't in this list.
        WorkspaceProvisioner::shared().setAllowedModels({QStringLiteral("gpt-5.4")});

        const ServiceConfiguration config = settings->serviceConfiguration();
        QCOMPARE(rawValue(config.backend), backend);
        QCOMPARE(config.apiKey, apiKey);
        QCOMPARE(config.baseURL, baseURL);
        QCOMPARE(config.model, model);
        // The override is dereferenced below only in the rows that expect one, after its presence
        // has been checked here.
        QCOMPARE(config.proxy.has_value(), proxied);
        if (proxied)
            QCOMPARE(*config.proxy, (ProxyOverride{proxyBase.toString(), proxyToken.toString()}));
    }
};

// Written out instead of using a Qt Test macro because the arguments have to be looked at before
// the test framework sees them.
int main(int argc, char *argv[])
{
    // Created ahead of both modes: the child uses the store, the defaults and the keyring just as
    // the tests do.
    QCoreApplication app(argc, argv);
    // More than three arguments means that the name and the value are both there to be read. The
    // call doesn't return, so the child never reaches the tests and can't start children of its
    // own.
    if (argc > 3 && qstrcmp(argv[1], "--assign-and-die") == 0)
        assignAndDie(argv[2], argv[3]);
    TestSettingsStore test;
    return QTest::qExec(&test, argc, argv);
}

#include "tst_settingsstore.moc"
