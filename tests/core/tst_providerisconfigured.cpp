/*
 * Checks what providerIsConfigured() answers for a table of selected backends, stored keys, local
 * models and workspace proxies, and when WorkspaceProvisioner signals that it begins or ceases to
 * supply models. A row fills a new SettingsStore over a temporary defaults file, then sets up the
 * workspace, then asks once. The store dies with its row, but the workspace is a single object
 * shared by the whole process, so its state has to be put back between rows.
 */
#include "offlinedefaults.h"
#include "providerisconfigured.h"
#include "settingsstore.h"
#include "userdefaults.h"
#include "workspaceprovisioner.h"

#include <QSignalSpy>
#include <QTemporaryDir>
#include <QtTest>

#include <optional>

// Whether a usable model source is set up, over a real store (keys stay in memory: no keyring is
// reachable here) and the application's workspace.
class TestProviderIsConfigured : public QObject {
    Q_OBJECT
private Q_SLOTS:
    // Qt Test runs this after each data row as well as after each plain test, so a proxy or model
    // list set by one row can't decide the result of the next.
    void cleanup()
    {
        WorkspaceProvisioner &workspace = WorkspaceProvisioner::shared();
        workspace.applyProxy(std::nullopt, std::nullopt);
        workspace.setAllowedModels({});
        workspace.setMembership(std::nullopt, std::nullopt);
    }

    void followsTheSelectedBackendOrTheWorkspace_data()
    {
        QTest::addColumn<QString>("backend");
        QTest::addColumn<QString>("claudeKey");
        QTest::addColumn<QStringList>("localModels");
        QTest::addColumn<std::optional<QString>>("proxyBase");
        QTest::addColumn<std::optional<QString>>("proxyToken");
        QTest::addColumn<QStringList>("allowed");
        QTest::addColumn<bool>("configured");

        // An absent value and a present but empty one are told apart: the rows below expect an
        // absent token to disable the proxy and an empty token to leave it usable.
        const std::optional<QString> none;
        const std::optional<QString> empty = QString();
        const QStringList allowed{"claude-sonnet-4-6"};
        QTest::newRow("hosted with its key") << "Claude"
                                             << "sk-ant" << QStringList() << none << none << QStringList() << true;
        // The stored local model must not help here: it counts only while Ollama is the selected
        // backend.
        QTest::newRow("hosted without a key")
            << "Claude"
            << "" << QStringList{"llama3.2"} << none << none << QStringList() << false;
        QTest::newRow("a key of blanks is no key")
            << "Claude"
            << "   \t" << QStringList() << none << none << QStringList() << false;
        QTest::newRow("another backend's key does not count")
            << "OpenAI"
            << "sk-ant" << QStringList() << none << none << QStringList() << false;
        QTest::newRow("local with a model") << "Ollama"
                                            << "" << QStringList{"llama3.2"} << none << none << QStringList() << true;
        QTest::newRow("local without models, a hosted key stored")
            << "Ollama"
            << "sk-ant" << QStringList() << none << none << QStringList() << false;
        // The token is present but empty and the answer is still yes, whereas the last row, with
        // no token at all, expects no.
        QTest::newRow("the workspace supplies the models")
            << "Ollama"
            << "" << QStringList() << std::optional<QString>("https://proxy.example") << empty << allowed << true;
        QTest::newRow("a proxy that allows no model judges the backend alone")
            << "Ollama"
            << "" << QStringList() << std::optional<QString>("https://proxy.example") << std::optional<QString>("tok")
            << QStringList() << false;
        QTest::newRow("a proxy in plain http to another host is no proxy")
            << "Ollama"
            << "" << QStringList() << std::optional<QString>("http://proxy.example") << std::optional<QString>("tok")
            << allowed << false;
        QTest::newRow("an empty proxy address is no proxy")
            << "Ollama"
            << "" << QStringList() << empty << std::optional<QString>("tok") << allowed << false;
        QTest::newRow("a proxy in plain http to this machine")
            << "Ollama"
            << "" << QStringList() << std::optional<QString>("http://127.0.0.1:8080") << std::optional<QString>("tok")
            << allowed << true;
        QTest::newRow("allowed models without a proxy token")
            << "Ollama"
            << "" << QStringList() << std::optional<QString>("https://proxy.example") << none << allowed << false;
    }

    void followsTheSelectedBackendOrTheWorkspace()
    {
        QFETCH(QString, backend);
        QFETCH(QString, claudeKey);
        QFETCH(QStringList, localModels);
        QFETCH(std::optional<QString>, proxyBase);
        QFETCH(std::optional<QString>, proxyToken);
        QFETCH(QStringList, allowed);
        QFETCH(bool, configured);

        QTemporaryDir dir;
        UserDefaults defaults(dir.filePath(QStringLiteral("Velnora.conf")));
        // Comes before the store is built, because a store starts a price refresh from its
        // defaults as it starts up.
        keepOffline(defaults);
        SettingsStore store(defaults);
        // The result is dereferenced unchecked, so the backend column must hold an exact raw value
        // such as Claude or Ollama.
        store.setSelectedBackend(*aiBackendFromRawValue(backend));
        store.setClaudeApiKey(claudeKey);
        store.setOllamaAvailableModels(localModels);
        WorkspaceProvisioner &workspace = WorkspaceProvisioner::shared();
        workspace.applyProxy(proxyBase, proxyToken);
        workspace.setAllowedModels(allowed);

        QCOMPARE(providerIsConfigured(store), configured);
    }

    void theWorkspaceTellsWhenItStartsOrStopsSupplyingModels()
    {
        WorkspaceProvisioner &workspace = WorkspaceProvisioner::shared();
        // The spy is attached before the first change, so the counts below cover the whole
        // sequence.
        QSignalSpy supplies(&workspace, &WorkspaceProvisioner::suppliesModelsChanged);
        workspace.setAllowedModels({QStringLiteral("gpt-5.4")});
        workspace.applyProxy(QStringLiteral("https://proxy.example"), QStringLiteral("tok"));
        QVERIFY(workspace.suppliesModels());
        // Two calls but one signal: allowed models without a proxy supply nothing, and only the
        // second call completes the pair.
        QCOMPARE(supplies.count(), 1);
        // Going from one allowed model to two leaves the answer at yes, so the count must stay at
        // 1.
        workspace.setAllowedModels({QStringLiteral("gpt-5.4"), QStringLiteral("claude-opus-4-6")});
        QCOMPARE(supplies.count(), 1);
        // Emptying the list is enough to end the supply although the proxy is still set, which
        // gives the second signal.
        workspace.setAllowedModels({});
        QVERIFY(!workspace.suppliesModels());
        QCOMPARE(supplies.count(), 2);
    }
};

QTEST_GUILESS_MAIN(TestProviderIsConfigured)
#include "tst_providerisconfigured.moc"
