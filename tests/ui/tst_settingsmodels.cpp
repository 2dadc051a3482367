#include "apppaths.h"
#include "credentialrefusals.h"
#include "knowledgesettingsmodel.h"
#include "knowledgestore.h"
#include "labs.h"
#include "labsfeaturemodel.h"
#include "memorylistmodel.h"
#include "memorystore.h"
#include "settingsenvironment.h"
#include "settingssectiontable.h"
#include "settingssidebarmodel.h"
#include "settingsstore.h"
#include "skillssettingsmodel.h"
#include "skillstore.h"
#include "storagequeue.h"
#include "uitestsetup.h"
#include "userdefaults.h"

#include <QAbstractItemModelTester>
#include <QCoreApplication>
#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QtTest>

#include <memory>

namespace {

QStringList titles(const QList<SettingsSection> &sections)
{
    QStringList list;
    for (SettingsSection section : sections)
        list << SettingsSectionTable::title(section);
    return list;
}

QStringList column(const QAbstractItemModel &model, const QByteArray &role)
{
    const int key = model.roleNames().key(role);
    QStringList values;
    for (int row = 0; row < model.rowCount(); ++row)
        values << model.data(model.index(row, 0), key).toString();
    return values;
}

QStringList contents(const MemoryStore &store)
{
    QStringList list;
    for (const Memory &memory : store.memories())
        list << memory.content;
    return list;
}

// The memories as they were written to memories.json, once the storage queue has run.
QStringList storedContents()
{
    storageQueue().drain();
    QFile file(AppPaths::memoriesFile());
    if (!file.open(QIODevice::ReadOnly))
        return {};
    QStringList list;
    for (const QJsonValue &memory : QJsonDocument::fromJson(file.readAll()).array())
        list << memory.toObject().value(QStringLiteral("content")).toString();
    return list;
}

}  // namespace

// The settings screen's C++ side over real stores in the test's own home; no keyring is reachable.
class TestSettingsModels : public QObject {
    Q_OBJECT

    std::unique_ptr<QTemporaryDir> m_dir;
    std::unique_ptr<UserDefaults> m_defaults;

private Q_SLOTS:
    void initTestCase()
    {
        prepareUiTests();
    }

    void init()
    {
        m_dir = std::make_unique<QTemporaryDir>();
        m_defaults = std::make_unique<UserDefaults>(m_dir->filePath(QStringLiteral("Velnora.conf")));
        m_defaults->setBoolean(QStringLiteral("Velnora.hasCompletedOnboarding"), false);  // no features at first
        QFile::remove(AppPaths::memoriesFile());
    }

    void sectionsAreMadeFromTheirExactTitles()
    {
        for (const SettingsSectionTable::Entry &entry : SettingsSectionTable::all())
            QCOMPARE(SettingsSectionTable::fromTitle(entry.title), entry.section);
        for (const QString &other : {QStringLiteral("general"), QStringLiteral("Ai"), QStringLiteral(" Labs"),
                                     QStringLiteral("Settings"), QString()})
            QCOMPARE(SettingsSectionTable::fromTitle(other), std::nullopt);
    }

    void theSidebarShowsWhatTheFeaturesAllow_data()
    {
        QTest::addColumn<QStringList>("enabled");
        QTest::addColumn<QStringList>("expected");
        QTest::newRow("no feature") << QStringList{} << QStringList{"General",   "AI",        "Tools", "Memory",
                                                                    "Knowledge", "Shortcuts", "Labs"};
        QTest::newRow("usage, skills and company")
            << QStringList{"usage", "skills", "company"}
            << QStringList{"General",   "AI",     "Usage",     "Tools",   "Memory",
                           "Knowledge", "Skills", "Shortcuts", "Company", "Labs"};
        QTest::newRow("features without a section, and unknown names")
            << QStringList{"connectors", "customTools", "todos", "Usage", "future"}
            << QStringList{"General", "AI", "Tools", "Memory", "Knowledge", "Shortcuts", "Labs"};
    }
    void theSidebarShowsWhatTheFeaturesAllow()
    {
        QFETCH(QStringList, enabled);
        QFETCH(QStringList, expected);
        QCOMPARE(titles(SettingsSectionTable::visibleSections(QSet<QString>(enabled.cbegin(), enabled.cend()))),
                 expected);
    }

    void theSidebarAndTheLabsRowsFollowTheSwitches()
    {
        Labs labs(*m_defaults);
        SettingsSidebarModel sidebar;
        LabsFeatureModel features;
        QAbstractItemModelTester sidebarTester(&sidebar);
        QAbstractItemModelTester featuresTester(&features);
        sidebar.setLabs(&labs);
        features.setLabs(&labs);
        QCOMPARE(column(features, "title"),
                 (QStringList{"Frappe, Airtable and Linear", "Custom tools", "Skills", "To-dos", "Company setup",
                              "Usage and cost"}));
        QCOMPARE(column(features, "switchedOn"), QStringList(6, QStringLiteral("false")));
        QVERIFY(!column(sidebar, "title").contains(QStringLiteral("Usage")));

        labs.setEnabled(Labs::Feature::usage, true);
        QCOMPARE(column(sidebar, "title").indexOf(QStringLiteral("Usage")), 2);
        QCOMPARE(column(features, "switchedOn").at(5), QStringLiteral("true"));
        QCOMPARE(column(sidebar, "iconName").at(2), QStringLiteral("chart-column"));
        QCOMPARE(sidebar.data(sidebar.index(2), SettingsSidebarModel::SectionRole).toInt(),
                 int(SettingsSection::Usage));

        // Off and on again: the same rows as before.
        const QStringList before = column(sidebar, "title");
        labs.setEnabled(Labs::Feature::usage, false);
        labs.setEnabled(Labs::Feature::usage, true);
        QCOMPARE(column(sidebar, "title"), before);
        QCOMPARE(column(features, "title").size(), 6);
    }

    // Adding trims spaces and tabs only; a blank text adds nothing and keeps the form.
    // The home folder is written "~" only where it leads the path as a whole component.
    void theSkillsPageAbbreviatesOnlyTheLeadingHomeFolder_data()
    {
        QTest::addColumn<QString>("path");
        QTest::addColumn<QString>("shown");
        QTest::newRow("inside") << "/home/ada/.claude/skills"
                                << "~/.claude/skills";
        QTest::newRow("the home itself") << "/home/ada"
                                         << "~";
        QTest::newRow("a longer name") << "/home/adam/skills"
                                       << "/home/adam/skills";
        QTest::newRow("not leading") << "/mnt/home/ada/skills"
                                     << "/mnt/home/ada/skills";
        QTest::newRow("elsewhere") << "/opt/skills"
                                   << "/opt/skills";
    }
    void theSkillsPageAbbreviatesOnlyTheLeadingHomeFolder()
    {
        QFETCH(QString, path);
        QFETCH(QString, shown);
        QCOMPARE(SkillsSettingsModel::abbreviatedHome(path, QStringLiteral("/home/ada")), shown);
        QCOMPARE(SkillsSettingsModel::abbreviatedHome(path, QStringLiteral("/home/ada/")), shown);
        // No home to abbreviate: the path stands.
        QCOMPARE(SkillsSettingsModel::abbreviatedHome(path, QStringLiteral("/")), path);
    }

    // The header's lines and the wiki status follow the store; an error outlives the build.
    void theKnowledgePageTextsFollowTheStore()
    {
        QTemporaryDir folder;
        KnowledgeStore::Environment environment;
        environment.directory = folder.filePath(QStringLiteral("knowledge"));
        KnowledgeStore store(environment);
        SettingsStore settings(*m_defaults);
        settings.setSelectedBackend(AIBackend::ollama);
        settings.setOllamaBaseURL(QStringLiteral("http://127.0.0.1:1"));
        settings.setOllamaModel(QStringLiteral("llama3.2"));
        KnowledgeSettingsModel model(store, settings);
        QCOMPARE(model.countText(), QStringLiteral("0 knowledge bases"));
        QCOMPARE(model.statusLine(), QString());
        QCOMPARE(model.activeText(), QString());
        QVERIFY(!model.showsWikiStatus());

        const KnowledgeBase one{QUuid::createUuid(), QStringLiteral("Orbit"), folder.path(), 1};
        const KnowledgeBase two{QUuid::createUuid(), QStringLiteral("Garden"), folder.path(), 2};
        store.setBases({one, two});
        QCOMPARE(model.countText(), QStringLiteral("2 knowledge bases"));
        QCOMPARE(model.statusLine(), QStringLiteral("All knowledge bases are searchable, the active one first."));
        QCOMPARE(model.bases()->count(), 2);
        QCOMPARE(model.bases()->data(model.bases()->index(0), KnowledgeBaseListModel::FilesTextRole).toString(),
                 QStringLiteral("1 files"));

        model.toggleActive(two.id.toString(QUuid::WithoutBraces));
        QCOMPARE(model.activeText(), QStringLiteral("Active: Garden"));
        QVERIFY(model.bases()->data(model.bases()->index(1), KnowledgeBaseListModel::IsActiveRole).toBool());
        model.toggleActive(two.id.toString(QUuid::WithoutBraces));
        QVERIFY(!store.activeKBId());
        QCOMPARE(model.activeText(), QString());

        // A build of the inactive row's base that fails at once: its error stays, the active base too.
        model.toggleActive(one.id.toString(QUuid::WithoutBraces));
        model.buildWiki(two.id.toString(QUuid::WithoutBraces));
        QVERIFY(model.isWikiBuilding());
        QVERIFY(model.showsWikiStatus());
        QTRY_VERIFY(!model.isWikiBuilding());
        QVERIFY(model.wikiBuildProgress().startsWith(QLatin1String("Error: ")));
        QVERIFY(model.showsWikiStatus());
        QCOMPARE(store.activeKBId(), std::optional<QUuid>(one.id));
    }

    void addingTakesTheTrimmedText_data()
    {
        QTest::addColumn<QString>("typed");
        QTest::addColumn<bool>("accepted");
        QTest::addColumn<QStringList>("expected");
        QTest::newRow("plain") << "I use Qt" << true << QStringList{"I use Qt", "Likes tea"};
        QTest::newRow("spaces and tabs around") << " \tI use Qt \t" << true << QStringList{"I use Qt", "Likes tea"};
        QTest::newRow("blank") << " \t  " << false << QStringList{"Likes tea"};
        QTest::newRow("empty") << "" << false << QStringList{"Likes tea"};
        QTest::newRow("line breaks stay") << "\nI use Qt\n" << true << QStringList{"\nI use Qt\n", "Likes tea"};
        QTest::newRow("another letter case: nothing added, the form closes")
            << "LIKES TEA" << true << QStringList{"Likes tea"};
    }
    void addingTakesTheTrimmedText()
    {
        QFETCH(QString, typed);
        QFETCH(bool, accepted);
        QFETCH(QStringList, expected);
        MemoryStore store;
        store.add(QStringLiteral("Likes tea"), MemoryCategory::Preference);
        MemoryListModel memories;
        memories.setMemoryStore(&store);

        QCOMPARE(memories.canAdd(typed), accepted && !typed.trimmed().isEmpty());
        QCOMPARE(memories.add(typed, memories.defaultCategory()), accepted);
        QCOMPARE(contents(store), expected);
        QCOMPARE(storedContents(), expected);
        if (expected.size() == 2)
            QCOMPARE(store.memories().first().category, MemoryCategory::Fact);
    }

    // The end of an edit: white space and line breaks trimmed; empty or unchanged saves nothing.
    void anEditSavesOnlyAChangedText_data()
    {
        QTest::addColumn<QString>("draft");
        QTest::addColumn<QString>("expected");
        QTest::newRow("changed") << "Likes green tea"
                                 << "Likes green tea";
        QTest::newRow("changed, with a line break after") << "Likes green tea\n"
                                                          << "Likes green tea";
        QTest::newRow("cleared") << " \n "
                                 << "Likes tea";
        QTest::newRow("the same with spaces around") << "  Likes tea  "
                                                     << "Likes tea";
    }
    void anEditSavesOnlyAChangedText()
    {
        QFETCH(QString, draft);
        QFETCH(QString, expected);
        MemoryStore store;
        store.add(QStringLiteral("Likes tea"), MemoryCategory::Preference);
        const Memory before = store.memories().first();
        MemoryListModel memories;
        memories.setMemoryStore(&store);

        const QString id = memories.data(memories.index(0), MemoryListModel::MemoryIdRole).toString();
        QCOMPARE(memories.commitEdit(id, draft), expected != before.content);
        QCOMPARE(store.memories().first().content, expected);
        QCOMPARE(store.memories().first().category, MemoryCategory::Preference);
        QCOMPARE(storedContents(), QStringList{expected});
    }

    // The rows follow the store one by one, so a row being edited stays while others change.
    void rowsFollowTheStoreInPlace()
    {
        MemoryStore store;
        store.add(QStringLiteral("one"), MemoryCategory::Fact);
        store.add(QStringLiteral("two"), MemoryCategory::Context);
        MemoryListModel memories;
        QAbstractItemModelTester tester(&memories);
        memories.setMemoryStore(&store);
        QSignalSpy resets(&memories, &QAbstractItemModel::modelReset);
        QSignalSpy inserted(&memories, &QAbstractItemModel::rowsInserted);
        QSignalSpy removed(&memories, &QAbstractItemModel::rowsRemoved);
        QSignalSpy changed(&memories, &QAbstractItemModel::dataChanged);
        QSignalSpy count(&memories, &MemoryListModel::countChanged);

        store.add(QStringLiteral("three"), MemoryCategory::Instruction);  // as the chat's memory tool would
        QCOMPARE(column(memories, "content"), (QStringList{"three", "two", "one"}));
        QCOMPARE(inserted.count(), 1);
        QCOMPARE(inserted.first().at(1).toInt(), 0);
        QCOMPARE(column(memories, "categoryName"), (QStringList{"Instruction", "Context", "Fact"}));
        QCOMPARE(memories.data(memories.index(0), MemoryListModel::CategoryRole).toInt(), 2);

        memories.commitEdit(memories.data(memories.index(1), MemoryListModel::MemoryIdRole).toString(),
                            QStringLiteral("zwei"));
        QCOMPARE(changed.count(), 1);
        QCOMPARE(changed.first().at(0).toModelIndex().row(), 1);

        memories.remove(memories.data(memories.index(2), MemoryListModel::MemoryIdRole).toString());
        QCOMPARE(removed.count(), 1);
        QCOMPARE(column(memories, "content"), (QStringList{"three", "zwei"}));
        QCOMPARE(storedContents(), (QStringList{"three", "zwei"}));
        QCOMPARE(count.count(), 2);
        QCOMPARE(resets.count(), 0);

        // A list replaced in another order is taken whole.
        QList<Memory> reversed = store.memories();
        std::reverse(reversed.begin(), reversed.end());
        store.setMemories(reversed);
        QCOMPARE(column(memories, "content"), (QStringList{"zwei", "three"}));
    }

    void aRefusedKeyIsRememberedUntilItIsEnteredAgain()
    {
        SettingsStore settings(*m_defaults);
        CredentialRefusals refusals(settings);
        QSignalSpy changed(&refusals, &CredentialRefusals::accountsChanged);

        // No keyring answers here: the key lives in memory only, and the page is told once the
        // keyring has refused.
        settings.setClaudeApiKey(QStringLiteral("sk-ant-123"));
        QCOMPARE(settings.claudeApiKey(), QStringLiteral("sk-ant-123"));
        QTRY_VERIFY(refusals.isRefused(QStringLiteral("claudeApiKey")));
        settings.setBraveSearchApiKey(QStringLiteral("brave"));
        QTRY_COMPARE(refusals.accounts(), (QStringList{"claudeApiKey", "braveSearchApiKey"}));
        QVERIFY(!refusals.message().isEmpty());
        QVERIFY(!refusals.message().contains(QStringLiteral("sk-ant-123")));

        refusals.forget(QStringLiteral("claudeApiKey"));
        QCOMPARE(refusals.accounts(), QStringList{QStringLiteral("braveSearchApiKey")});
        settings.setClaudeApiKey(QStringLiteral("sk-ant-456"));
        QTRY_VERIFY(refusals.isRefused(QStringLiteral("claudeApiKey")));
        QCOMPARE(changed.count(), 4);
    }

    void theEnvironmentStartsTheSetupAgainAndNamesTheVersion()
    {
        SettingsStore settings(*m_defaults);
        MemoryStore memories;
        Labs labs(*m_defaults);
        m_defaults->setBoolean(QStringLiteral("Velnora.hasCompletedOnboarding"), true);
        KnowledgeStore knowledge;
        SkillStore skills(*m_defaults);
        SettingsEnvironment environment(
            settings, memories, knowledge, skills, labs, *m_defaults,
            std::make_unique<SelectionAccess>(DisplaySupport{}, QDBusConnection(QString())));
        QCOMPARE(environment.selectionAccess()->status(), SelectionAccess::Status::Unavailable);
        QCOMPARE(environment.sectionTitle(int(SettingsSection::Shortcuts)), QStringLiteral("Shortcuts"));

        // The flag goes first, so that a restart during the wizard shows it again.
        QSignalSpy requested(&environment, &SettingsEnvironment::setupWizardRequested);
        connect(&environment, &SettingsEnvironment::setupWizardRequested, this,
                [this] { QCOMPARE(m_defaults->boolean(QStringLiteral("Velnora.hasCompletedOnboarding")), false); });
        environment.rerunSetupWizard();
        QCOMPARE(requested.count(), 1);

        QCOMPARE(SettingsEnvironment::version(), QStringLiteral("\u2014"));
        QCoreApplication::setApplicationVersion(QStringLiteral("1.2.3"));
        QCOMPARE(SettingsEnvironment::version(), QStringLiteral("1.2.3"));
        QCoreApplication::setApplicationVersion(QString());
    }
};

QTEST_GUILESS_MAIN(TestSettingsModels)
#include "tst_settingsmodels.moc"
