/*
 * Checks the slash-command palette at three levels: the plain list of commands and its filter, the
 * item model that shows the matches, and the trip from a chosen row to a submitted input. The list
 * tests call SlashCommand directly and mostly compare trigger words in order. The model tests bind
 * a SlashCommandListModel to the harness's view model with follow(); from then on the input text
 * drives the rows, so a test types with setInputText() and reads the palette back.
 */
#include "engineharness.h"
#include "slashcommandlistmodel.h"

#include <QAbstractItemModelTester>
#include <QtTest>

namespace {

using Hint = SlashCommand::PlatformHint;

// Reduces the commands to their trigger words, so that one QCOMPARE checks both which entries are
// present and their order.
QStringList triggers(const QList<SlashCommand> &commands)
{
    QStringList words;
    for (const SlashCommand &command : commands)
        words.append(command.trigger);
    return words;
}

// The built-in triggers in palette order. Tests append the platform and skill entries to this
// list, so a new or moved built-in command has to be changed here and also in the row numbers and
// totals that listModel() expects.
const QStringList generalCommands{QStringLiteral("explore"), QStringLiteral("brainstorm"), QStringLiteral("plan"),
                                  QStringLiteral("verify"),  QStringLiteral("todo"),       QStringLiteral("remember"),
                                  QStringLiteral("search"),  QStringLiteral("calculate"),  QStringLiteral("new")};

// Each call draws a new random id, so two skills made here differ even when their names are equal.
Skill skill(const QString &name, const QString &description)
{
    return Skill{QUuid::createUuid(), name, description, QStringLiteral("Do it."), QString()};
}

}  // namespace

class TestSlashPalette : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void initTestCase()
    {
        prepareEngineTests();
    }

    void filter_data()
    {
        QTest::addColumn<QString>("query");
        QTest::addColumn<QStringList>("expected");
        QTest::newRow("everything") << QString() << generalCommands + QStringList{QStringLiteral("erp")};
        // Matches keep the list order and are not ranked: "explore" has "re" at its end and
        // "remember" at its start, yet "explore" stays first.
        QTest::newRow("re") << QStringLiteral("re")
                            << QStringList{QStringLiteral("explore"), QStringLiteral("remember")};
        QTest::newRow("in capitals") << QStringLiteral("RE")
                                     << QStringList{QStringLiteral("explore"), QStringLiteral("remember")};
        QTest::newRow("pla") << QStringLiteral("pla") << QStringList{QStringLiteral("plan")};
        // "new c" does not occur in the trigger "new", so this match has to come from the entry's
        // title.
        QTest::newRow("by title") << QStringLiteral("new c") << QStringList{QStringLiteral("new")};
        QTest::newRow("inside a trigger") << QStringLiteral("ula") << QStringList{QStringLiteral("calculate")};
        QTest::newRow("nothing") << QStringLiteral("zzz") << QStringList();
    }

    void filter()
    {
        QFETCH(QString, query);
        QFETCH(QStringList, expected);
        // Frappe is the one platform passed in, which is why the empty query expects "erp" after
        // the general commands.
        const QList<SlashCommand> commands = SlashCommand::commands({}, {Hint::frappe});
        QCOMPARE(triggers(SlashCommand::filtered(commands, query)), expected);
    }

    void connectors_data()
    {
        QTest::addColumn<bool>("connectors");
        QTest::addColumn<QString>("notionKey");
        QTest::addColumn<QStringList>("platformCommands");
        QTest::newRow("none") << true << QString() << QStringList();
        // connectors() fills in the keys of the other connectors for this row too. With the
        // feature off only "notion" is left, so the flag hides the erp, airtable and linear
        // entries but not this one.
        QTest::newRow("Notion key, connectors off")
            << false << QStringLiteral("n") << QStringList{QStringLiteral("notion")};
        QTest::newRow("everything") << true << QStringLiteral("n")
                                    << QStringList{QStringLiteral("erp"), QStringLiteral("notion"),
                                                   QStringLiteral("airtable"), QStringLiteral("linear")};
    }

    // The platform commands follow the configured connectors; skills come last.
    void connectors()
    {
        QFETCH(bool, connectors);
        QFETCH(QString, notionKey);
        QFETCH(QStringList, platformCommands);
        EngineHarness engine;
        engine.labs.setEnabled(Labs::Feature::connectors, connectors);
        engine.settings.setNotionApiKey(notionKey);
        // The "none" row skips this block and runs with the feature on but no credentials, which
        // shows that the flag alone adds no entry.
        if (!platformCommands.isEmpty()) {
            engine.settings.setFrappeBaseURL(QStringLiteral("https://erp.example.com"));
            engine.settings.setFrappeApiKey(QStringLiteral("k"));
            engine.settings.setFrappeApiSecret(QStringLiteral("s"));
            engine.settings.setAirtableApiKey(QStringLiteral("a"));
            engine.settings.setLinearApiKey(QStringLiteral("l"));
        }
        const QList<Skill> skills{skill(QStringLiteral("Tone"), QStringLiteral("Friendly replies"))};
        QCOMPARE(triggers(SlashCommand::commands(skills, engine.viewModel->enabledPlatforms())),
                 generalCommands + platformCommands + QStringList{QStringLiteral("tone")});
    }

    void skillEntries()
    {
        const QList<Skill> skills{skill(QStringLiteral("Code Review"), QString()),
                                  skill(QStringLiteral("Tone"), QStringLiteral("Friendly replies"))};
        const QList<SlashCommand> first = SlashCommand::commands(skills, {});
        // Nine built-in entries and two skills make 11, so size() - 2 is index 9, the first skill.
        // The reference points into first, which has to outlive it.
        const SlashCommand &review = first.at(first.size() - 2);
        // The trigger is in lower case for matching, while the title and the usage keep the
        // capitals of the skill's name.
        QCOMPARE(review.trigger, QStringLiteral("code review"));
        QCOMPARE(review.title, QStringLiteral("Code Review"));
        // This skill has an empty description, so a general subtitle stands in; the last entry
        // shows its own.
        QCOMPARE(review.subtitle, QStringLiteral("Custom skill"));
        QCOMPARE(review.usage, QStringLiteral("/Code Review"));
        QVERIFY(review.isSkill);
        QVERIFY(review.submitsImmediately());
        QCOMPARE(first.last().subtitle, QStringLiteral("Friendly replies"));
        QCOMPARE(triggers(SlashCommand::filtered(first, QStringLiteral("code r"))),
                 QStringList{QStringLiteral("code review")});

        // The built-in entries keep their ids; skill entries are made afresh.
        const QList<SlashCommand> second = SlashCommand::commands(skills, {});
        QCOMPARE(second.first().id, first.first().id);
        QVERIFY(second.last().id != first.last().id);
    }

    // The palette's rows follow the input, the skills and the connectors.
    void listModel()
    {
        EngineHarness engine;
        SlashCommandListModel palette;
        // The tester checks the model's consistency whenever it signals a change and reports a
        // breach as a test failure. It is attached before follow(), so the first fill is covered
        // too.
        QAbstractItemModelTester tester(&palette, QAbstractItemModelTester::FailureReportingMode::QtTest);
        palette.follow(*engine.viewModel, engine.skills);
        QSignalSpy counts(&palette, &SlashCommandListModel::countChanged);

        engine.viewModel->setInputText(QStringLiteral("/Re"));
        // The query is the input without its slash and in lower case.
        QCOMPARE(palette.query(), QStringLiteral("re"));
        QCOMPARE(palette.rowCount(), 2);
        const QModelIndex remember = palette.index(1);
        QCOMPARE(remember.data(SlashCommandListModel::TriggerRole).toString(), QStringLiteral("remember"));
        QCOMPARE(remember.data(SlashCommandListModel::TitleRole).toString(), QStringLiteral("Remember"));
        QCOMPARE(remember.data(SlashCommandListModel::SubtitleRole).toString(),
                 QStringLiteral("Save a fact or preference to memory"));
        // The trailing space leaves room for an argument and goes with a false
        // SubmitsImmediatelyRole. "/new", checked further down, takes no argument and has no
        // space.
        QCOMPARE(remember.data(SlashCommandListModel::UsageRole).toString(), QStringLiteral("/remember "));
        QCOMPARE(remember.data(SlashCommandListModel::IconRole).toString(), QStringLiteral("brain"));
        QCOMPARE(remember.data(SlashCommandListModel::IsSkillRole).toBool(), false);
        QCOMPARE(remember.data(SlashCommandListModel::SubmitsImmediatelyRole).toBool(), false);
        QCOMPARE(palette.roleNames().value(SlashCommandListModel::UsageRole), QByteArray("usage"));

        engine.viewModel->setInputText(QStringLiteral("/zzz"));
        QCOMPARE(palette.count(), 0);
        // No row is left, so row 0 is out of range and yields an empty usage.
        QCOMPARE(palette.usage(0), QString());

        // A connector configured since the last keystroke shows with the next one.
        engine.settings.setNotionApiKey(QStringLiteral("n"));
        engine.viewModel->setInputText(QStringLiteral("/no"));
        QCOMPARE(palette.rowCount(), 1);
        QCOMPARE(palette.index(0).data(SlashCommandListModel::PlatformHintRole).toString(), QStringLiteral("notion"));

        engine.viewModel->setInputText(QStringLiteral("/"));
        // Nine built-in entries plus notion make 10; "new" is the last built-in one, at index 8.
        QCOMPARE(palette.count(), 10);
        QCOMPARE(palette.index(8).data(SlashCommandListModel::UsageRole).toString(), QStringLiteral("/new"));
        QCOMPARE(palette.index(8).data(SlashCommandListModel::SubmitsImmediatelyRole).toBool(), true);
        // The row count went to 2, 0, 1 and 10, which is four changes since the spy was made.
        QVERIFY(counts.size() >= 4);
    }

    // Choosing an entry puts its usage into the input and submits the complete ones.
    void choosingAnEntry()
    {
        EngineHarness engine;
        SlashCommandListModel palette;
        palette.follow(*engine.viewModel, engine.skills);
        CommandBarViewModel &model = *engine.viewModel;
        // Both values are read before the usage goes into the input, because setInputText()
        // filters the palette again and the same row may then hold another entry or none.
        const auto choose = [&](const QString &query, int row) {
            model.setInputText(QLatin1Char('/') + query);
            const QString usage = palette.usage(row);
            const bool complete = palette.index(row).data(SlashCommandListModel::SubmitsImmediatelyRole).toBool();
            model.setInputText(usage);
            if (complete)
                model.submit();
        };

        engine.threads.append(StoredMessage::make(StoredMessage::Role::User, QStringLiteral("q")));
        const QUuid chat = engine.activeChatId();
        choose(QStringLiteral("sea"), 0);
        QCOMPARE(model.inputText(), QStringLiteral("/search "));
        choose(QStringLiteral("new"), 0);
        // "/new" is complete, so choose() also submitted it: another chat is active and the input
        // is empty.
        QVERIFY(engine.activeChatId() != chat);
        QCOMPARE(model.inputText(), QString());
    }
};

QTEST_MAIN(TestSlashPalette)
#include "tst_slashpalette.moc"
