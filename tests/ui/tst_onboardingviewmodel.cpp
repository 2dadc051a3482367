/*
 * Walks the onboarding through its steps (welcome, access, provider, knowledge, hotkey) and checks
 * what moves it on: the user's own moves, a delay once a step is already satisfied, or a poll that
 * waits for access. Each test builds its own Machine, changes the scripted access status or the
 * stores, and lets time pass with tick(). The model learns of a changed status when it polls,
 * rechecks or enters the step, so a test sets the status before the call that should notice it.
 * Finishing is read back from the saved defaults.
 */
#include "knowledgestore.h"
#include "onboardingviewmodel.h"
#include "settingsstore.h"
#include "userdefaults.h"
#include "virtualclock.h"

#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>

#include <memory>

using Step = OnboardingViewModel::Step;
using Status = SelectionAccess::Status;

// The onboarding's step machine on a virtual clock, with the selection-access check scripted and
// real stores in a folder of the test's own.
namespace {

KnowledgeStore::Environment knowledgeEnvironment(const QTemporaryDir &dir)
{
    KnowledgeStore::Environment environment;
    environment.directory = dir.filePath(QStringLiteral("knowledge"));
    return environment;
}

// Everything one onboarding needs, in one object. The model works on pointers and references to
// the other members, and the callbacks hold "this", so a Machine must stay where it was built.
struct Machine {
    Machine()
    {
        // Held before the model exists, so that no delay ends until a test calls tick().
        clock->setHeld(true);
        // Makes Ollama the chosen backend, so the provider step is satisfied by a list of local
        // models and not by a key for another service.
        settings.setSelectedBackend(AIBackend::ollama);
        OnboardingViewModel::Environment environment;
        // Reads the member at each call, so a test can change the status in the middle of a run.
        environment.accessStatus = [this] { return access; };
        environment.grantAccess = [this] { ++grants; };
        environment.accessProblem = [] { return QStringLiteral("In the way."); };
        environment.clock = clock;
        model = std::make_unique<OnboardingViewModel>(&settings, &knowledge, defaults, environment);
    }
    // Walks forward to `step` with nothing configured, so that nothing moves on by itself.
    void goTo(Step step)
    {
        // A granted status would start the delayed advance while passing the access step, so it is
        // hidden during the walk and put back afterwards. The target must not lie behind the
        // current step: next() stays on the last step, and the loop would never end.
        const Status kept = access;
        access = Status::Missing;
        while (model->step() != step)
            model->next();
        access = kept;
    }
    // Lets the clock run to its next deadline and the woken work run.
    void tick()
    {
        // Moving the clock only wakes the waiting work; what follows from it, such as a change of
        // step, runs when the events are processed.
        clock->advance();
        QCoreApplication::processEvents();
    }

    // The order of these members matters. The defaults and the knowledge store take paths from the
    // folder, and the settings take the defaults, so each must come after what it uses.
    // Destruction runs the other way, and the model goes first.
    QTemporaryDir dir;
    UserDefaults defaults{dir.filePath(QStringLiteral("Velnora.conf"))};
    SettingsStore settings{defaults};
    KnowledgeStore knowledge{knowledgeEnvironment(dir)};
    std::shared_ptr<VirtualClock> clock = std::make_shared<VirtualClock>();
    Status access = Status::Missing;
    int grants = 0;
    std::unique_ptr<OnboardingViewModel> model;
};

}  // namespace

class TestOnboardingViewModel : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void everyMoveOfTheTable_data()
    {
        QTest::addColumn<Step>("from");
        QTest::addColumn<QString>("move");
        QTest::addColumn<Step>("to");
        QTest::addColumn<bool>("finished");
        QTest::newRow("welcome next") << Step::Welcome << "next" << Step::Accessibility << false;
        QTest::newRow("welcome skip") << Step::Welcome << "skip" << Step::Accessibility << false;
        // There is nothing before the first step, so going back stays there.
        QTest::newRow("welcome back") << Step::Welcome << "back" << Step::Welcome << false;
        QTest::newRow("access next") << Step::Accessibility << "next" << Step::Provider << false;
        QTest::newRow("access skip") << Step::Accessibility << "skip" << Step::Provider << false;
        QTest::newRow("access back") << Step::Accessibility << "back" << Step::Welcome << false;
        QTest::newRow("provider next") << Step::Provider << "next" << Step::Knowledge << false;
        QTest::newRow("provider back") << Step::Provider << "back" << Step::Accessibility << false;
        QTest::newRow("knowledge skip") << Step::Knowledge << "skip" << Step::Hotkey << false;
        QTest::newRow("knowledge back") << Step::Knowledge << "back" << Step::Provider << false;
        QTest::newRow("hotkey back") << Step::Hotkey << "back" << Step::Knowledge << false;
        // Three moves finish from the last step. The step itself does not change; what tells them
        // apart from a move without effect is the completion and the stored flag.
        QTest::newRow("hotkey next") << Step::Hotkey << "next" << Step::Hotkey << true;
        QTest::newRow("hotkey skip") << Step::Hotkey << "skip" << Step::Hotkey << true;
        QTest::newRow("hotkey summon") << Step::Hotkey << "summon" << Step::Hotkey << true;
        // The summon key finishes the onboarding on the hotkey step, where it is being tried out;
        // on these steps it has no effect.
        QTest::newRow("welcome summon") << Step::Welcome << "summon" << Step::Welcome << false;
        QTest::newRow("provider summon") << Step::Provider << "summon" << Step::Provider << false;
    }
    void everyMoveOfTheTable()
    {
        QFETCH(Step, from);
        QFETCH(QString, move);
        QFETCH(Step, to);
        QFETCH(bool, finished);
        Machine machine;
        int completions = 0;
        machine.model->setOnComplete([&completions] { ++completions; });
        machine.goTo(from);
        if (move == QLatin1String("next"))
            machine.model->next();
        else if (move == QLatin1String("skip"))
            machine.model->skip();
        else if (move == QLatin1String("back"))
            machine.model->back();
        else
            machine.model->handleSummonHotkey();
        QCOMPARE(machine.model->step(), to);
        // Counted and not just noted, so a second call of the callback would fail as well.
        QCOMPARE(completions, finished ? 1 : 0);
        QCOMPARE(OnboardingViewModel::isCompleted(machine.defaults), finished);
    }

    void accessAlreadyGrantedMovesOnAfterTheDelay()
    {
        Machine machine;
        machine.access = Status::Granted;
        machine.model->next();
        QCOMPARE(machine.model->step(), Step::Accessibility);
        QVERIFY(machine.model->accessibilityGranted());
        // The whole list is compared: one request, for the advance delay, means that no poll
        // interval was asked for beside it.
        QCOMPARE(machine.clock->requests(), QList<std::chrono::milliseconds>{OnboardingViewModel::advanceDelay});
        machine.tick();
        QCOMPARE(machine.model->step(), Step::Provider);
        // No poll was started.
        QCOMPARE(machine.clock->sleeping(), 0);
    }

    void backWithinTheDelayDropsTheAdvance()
    {
        Machine machine;
        machine.access = Status::Granted;
        machine.model->next();
        machine.model->back();
        QCOMPARE(machine.model->step(), Step::Welcome);
        // Lets the time of the dropped advance go by. A leftover one would now push the onboarding
        // forward from the welcome step.
        machine.tick();
        QCOMPARE(machine.model->step(), Step::Welcome);
    }

    void thePollMovesOnWithinOneTickOfAccess()
    {
        Machine machine;
        machine.model->next();
        QCOMPARE(machine.model->step(), Step::Accessibility);
        // value(0) gives a zero duration if nothing was requested, so the comparison fails cleanly
        // and does not read past the list.
        QCOMPARE(machine.clock->requests().value(0), OnboardingViewModel::pollInterval);
        // Two rounds with access still missing show that the poll goes on after an unsuccessful
        // check.
        machine.tick();
        machine.tick();
        QCOMPARE(machine.model->step(), Step::Accessibility);
        machine.model->grantAccess();
        QCOMPARE(machine.grants, 1);
        // The scripted grantAccess only counts its calls, so the status has to be changed by hand.
        // One tick is then enough, with no further advance delay after the poll.
        machine.access = Status::Granted;
        machine.tick();
        QCOMPARE(machine.model->step(), Step::Provider);
        QCOMPARE(machine.clock->sleeping(), 0);
    }

    void leavingTheAccessStepStopsThePoll()
    {
        Machine machine;
        machine.model->next();
        QCOMPARE(machine.clock->sleeping(), 1);
        machine.model->back();
        // Waits with the event loop running, because the stopped poll may need a turn of it before
        // it leaves the clock.
        QTRY_COMPARE(machine.clock->sleeping(), 0);
    }

    // A session that cannot give access is not polled; only skipping goes on.
    void anUnavailableSessionIsNotPolled()
    {
        Machine machine;
        machine.access = Status::Unavailable;
        machine.model->next();
        QCOMPARE(machine.model->accessStatus(), Status::Unavailable);
        QCOMPARE(machine.clock->sleeping(), 0);
        machine.model->skip();
        QCOMPARE(machine.model->step(), Step::Provider);
    }

    void theRecheckOnActivationMovesOnAtOnce()
    {
        Machine machine;
        machine.goTo(Step::Provider);
        machine.access = Status::Granted;
        // On another step it leaves the state as it was.
        QSignalSpy changes(machine.model.get(), &OnboardingViewModel::accessibilityChanged);
        machine.model->recheckAccessibility();
        QCOMPARE(changes.count(), 0);
        machine.model->back();
        QCOMPARE(machine.model->step(), Step::Accessibility);
        // Going back with access granted only brings up the access step again. No tick follows, so
        // the move has to come from the recheck and not from the delay.
        machine.model->recheckAccessibility();
        QCOMPARE(machine.model->step(), Step::Provider);
    }

    // Only the chosen backend counts: a key for another one does not move the step on.
    void theProviderStepMovesOnOnlyForTheChosenBackend()
    {
        Machine machine;
        machine.settings.setOpenAIApiKey(QStringLiteral("sk-test"));
        machine.goTo(Step::Provider);
        machine.model->enterStep();
        // The OpenAI key is there but Ollama is chosen, so no advance may be pending. The wait
        // also lets the poll of the access step, passed on the way, come to its end.
        QTRY_COMPARE(machine.clock->sleeping(), 0);
        machine.model->back();
        // Set while on the step before, so that next() enters the provider step with its condition
        // already met. It still waits for the delay, as the checks before and after tick() show.
        machine.settings.setOllamaAvailableModels({QStringLiteral("llama3.2")});
        machine.model->next();
        QCOMPARE(machine.model->step(), Step::Provider);
        machine.tick();
        QCOMPARE(machine.model->step(), Step::Knowledge);
    }

    void aKnowledgeBaseMovesTheKnowledgeStepOn()
    {
        Machine machine;
        machine.knowledge.setBases({KnowledgeBase{QUuid::createUuid(), QStringLiteral("Notes"), machine.dir.path()}});
        machine.goTo(Step::Knowledge);
        // Enters the step again with a base already stored. Even so, one tick must lead just one
        // step further.
        machine.model->enterStep();
        machine.tick();
        QCOMPARE(machine.model->step(), Step::Hotkey);
    }

    void finishingStoresTheFlagWithoutACompletion()
    {
        Machine machine;
        // No callback was set with setOnComplete(), so finishing has to work without one.
        machine.model->finish();
        QVERIFY(OnboardingViewModel::isCompleted(machine.defaults));
        // A second object on the same file must see the flag too, as the next start of the program
        // would.
        QVERIFY(OnboardingViewModel::isCompleted(UserDefaults(machine.defaults.filePath())));
        QCOMPARE(machine.model->step(), Step::Welcome);
    }
};

// Supplies the application object whose event loop processEvents() and the waiting checks rely on.
QTEST_MAIN(TestOnboardingViewModel)
#include "tst_onboardingviewmodel.moc"
