#include "engineharness.h"
#include "todolistmodel.h"
#include "uitestsetup.h"

#include <QAbstractItemModelTester>
#include <QSignalSpy>
#include <QtTest>

namespace {

QStringList texts(const TodoListModel &model)
{
    QStringList list;
    for (int row = 0; row < model.rowCount(); ++row)
        list.append(model.index(row, 0).data(TodoListModel::TextRole).toString());
    return list;
}

// Rows shift after a removal, so the tests ask for the id right before each call instead of
// keeping one.
QString idAt(const TodoListModel &model, int row)
{
    return model.index(row, 0).data(TodoListModel::TodoIdRole).toString();
}

}  // namespace

class TestTodoListModel : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void initTestCase()
    {
        prepareUiTests();
    }

    void addTickClearAndTheBadge()
    {
        // Declared before the model, so it is destroyed after it and the attached view model
        // outlives its user.
        EngineHarness engine;
        TodoListModel model;
        // Watches from before the attachment, so wrongly signalled row changes fail the test even
        // where the visible texts come out right.
        QAbstractItemModelTester tester(&model, QAbstractItemModelTester::FailureReportingMode::QtTest);
        model.setViewModel(engine.viewModel.get());
        QCOMPARE(model.count(), 0);
        QCOMPARE(model.pendingCount(), 0);
        QVERIFY(!model.hasDone());
        QCOMPARE(model.toolTip(), QStringLiteral("Todos"));

        // Blank text adds nothing; text with spaces around it goes in as typed.
        QVERIFY(!TodoListModel::canAdd(QStringLiteral(" \t ")));
        // Called although canAdd refused the text: add() has to hold the rule by itself.
        model.add(QStringLiteral(" \t "));
        QCOMPARE(model.count(), 0);
        QVERIFY(TodoListModel::canAdd(QStringLiteral(" Email Anna ")));
        model.add(QStringLiteral(" Email Anna "));
        model.add(QStringLiteral("Renew passport"));
        model.add(QStringLiteral("Reboot the router"));
        QCOMPARE(texts(model),
                 (QStringList{QStringLiteral(" Email Anna "), QStringLiteral("Renew passport"),
                              QStringLiteral("Reboot the router")}));
        QCOMPARE(model.toolTip(), QStringLiteral("Todos (3 pending)"));

        model.toggle(idAt(model, 1));
        QCOMPARE(model.pendingCount(), 2);
        QVERIFY(model.hasDone());
        QCOMPARE(model.toolTip(), QStringLiteral("Todos (2 pending)"));
        QVERIFY(model.index(1, 0).data(TodoListModel::DoneRole).toBool());

        // Only the ticked row 1 goes, so the router moves up from row 2 to row 1.
        model.clearCompleted();
        QCOMPARE(texts(model), (QStringList{QStringLiteral(" Email Anna "), QStringLiteral("Reboot the router")}));
        QVERIFY(!model.hasDone());

        // Ticking the last open one takes the badge away; ticking it back brings it with 1.
        model.remove(idAt(model, 0));
        model.toggle(idAt(model, 0));
        QCOMPARE(model.pendingCount(), 0);
        QCOMPARE(model.toolTip(), QStringLiteral("Todos"));
        model.toggle(idAt(model, 0));
        QCOMPARE(model.pendingCount(), 1);
    }

    // What the model's tool or a command adds shows at once; the list survives a restart.
    void followsTheStoreAndSurvivesARestart()
    {
        EngineHarness engine;
        TodoListModel model;
        model.setViewModel(engine.viewModel.get());
        // Created after setViewModel, so signals from the attachment are not counted and the add
        // must give exactly one.
        QSignalSpy changed(&model, &TodoListModel::changed);
        engine.todos.add(QStringLiteral("Call the bank"));
        QCOMPARE(changed.size(), 1);
        QCOMPARE(texts(model), QStringList{QStringLiteral("Call the bank")});
        model.toggle(idAt(model, 0));
        model.add(QStringLiteral("Book the train"));

        // A second store on the same defaults plays the restart. The first is still alive, so each
        // change must already have been written, not left for its destructor.
        TodoStore reopened(engine.defaults);
        QCOMPARE(reopened.todos().size(), 2);
        QCOMPARE(reopened.todos().at(0).text, QStringLiteral("Call the bank"));
        QVERIFY(reopened.todos().at(0).done);
        QCOMPARE(reopened.pendingCount(), 1);
    }

    void theButtonNeedsTheFeature()
    {
        EngineHarness engine;
        TodoListModel model;
        model.setViewModel(engine.viewModel.get());
        QSignalSpy changed(&model, &TodoListModel::featureEnabledChanged);
        QVERIFY(!model.featureEnabled());
        engine.labs.setEnabled(Labs::Feature::todos, true);
        QVERIFY(model.featureEnabled());
        // The number of signals is left open; what matters is that the switch is announced at all.
        QVERIFY(changed.size() >= 1);
    }
};

QTEST_MAIN(TestTodoListModel)
#include "tst_todolistmodel.moc"
