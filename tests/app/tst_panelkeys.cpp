/*
 * Checks the panel's key handling as a pure decision: a key, its modifiers and a state go into
 * PanelKeys::decide(), and the returned action, consumed flag and position are compared with a
 * table. Small helpers build the states and expected decisions, so a row names just what differs
 * from a plain chat. Qt Test pairs each test slot with the slot of the same name ending in _data,
 * which must add its columns before its rows. One table leaves out the key's place in the digit
 * row; the other supplies it.
 */
#include "panelkeys.h"

#include <QTest>

// Both types travel through table columns as QVariant values, which needs them registered as
// metatypes at global scope, ahead of their first use in addColumn or QFETCH.
Q_DECLARE_METATYPE(PanelKeys::State)
Q_DECLARE_METATYPE(PanelKeys::Decision)

namespace {
using Action = PanelKeys::Action;

// Sets only inPanel. The screen and the flags keep their defaults, and the rows rely on those
// meaning the chat with nothing open.
PanelKeys::State chat()
{
    PanelKeys::State state;
    state.inPanel = true;
    return state;
}

// Takes the state by value and returns the changed copy, so calls can be nested to raise several
// flags.
PanelKeys::State with(PanelKeys::State state, bool PanelKeys::State::*flag)
{
    state.*flag = true;
    return state;
}

PanelKeys::State on(PanelScreen screen)
{
    PanelKeys::State state = chat();
    state.screen = screen;
    return state;
}

// Position stays 0 for actions that carry no place, and the Escape rows check that too.
PanelKeys::Decision consumed(Action action, int position = 0)
{
    return {action, true, position};
}

const PanelKeys::Decision passOn{};
}  // namespace

class TestPanelKeys : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void decide_data()
    {
        QTest::addColumn<int>("key");
        QTest::addColumn<int>("modifiers");
        QTest::addColumn<PanelKeys::State>("state");
        QTest::addColumn<PanelKeys::Decision>("expected");

        // Stored as int because a streamed value must have exactly its column's type; the int(...)
        // casts below are there for the same reason.
        const int none = Qt::NoModifier;
        const int ctrl = Qt::ControlModifier;
        const int esc = Qt::Key_Escape;
        using S = PanelKeys::State;

        // Escape on the chat: the first open thing closes, in a fixed order.
        PanelKeys::State everything = chat();
        // Every flag starts raised and one is lowered after each row. A row copies the state as it
        // is at that moment, so moving a row or a reset changes what is tested.
        everything.controlTakesEscape = everything.showCheatSheet = everything.showPalette = everything.showSwitcher
            = everything.showPreview = everything.showFollowUps = everything.isStreaming = everything.isPinned = true;
        QTest::newRow("a rename field first") << esc << none << everything << passOn;
        everything.controlTakesEscape = false;
        QTest::newRow("then the cheat sheet") << esc << none << everything << consumed(Action::CloseCheatSheet);
        everything.showCheatSheet = false;
        QTest::newRow("then the command palette") << esc << none << everything << consumed(Action::ClosePalette);
        everything.showPalette = false;
        QTest::newRow("then the switcher") << esc << none << everything << consumed(Action::CloseSwitcher);
        everything.showSwitcher = false;
        QTest::newRow("then the preview") << esc << none << everything << consumed(Action::ClosePreview);
        everything.showPreview = false;
        QTest::newRow("then the follow-ups") << esc << none << everything << consumed(Action::CloseFollowUps);
        everything.showFollowUps = false;
        QTest::newRow("then a running answer") << esc << none << everything << consumed(Action::StopGeneration);
        everything.isStreaming = false;
        // Only isPinned is still raised here. Action and consumed are independent: this row acts
        // yet lets the key through, so consumed() can't build it.
        QTest::newRow("pinned: unpins and passes the key on")
            << esc << none << everything << PanelKeys::Decision{Action::Unpin, false, 0};
        // Starts from a fresh chat() because the shared state is still pinned.
        QTest::newRow("nothing open, unpinned: hides") << esc << none << chat() << consumed(Action::Hide);
        QTest::newRow("the palette open while streaming: only the palette")
            << esc << none << with(with(chat(), &S::showPalette), &S::isStreaming) << consumed(Action::ClosePalette);
        QTest::newRow("switcher open while streaming: only the switcher")
            << esc << none << with(with(chat(), &S::showSwitcher), &S::isStreaming) << consumed(Action::CloseSwitcher);

        // Escape on the other screens, and outside the panel.
        QTest::newRow("settings: back to the chat")
            << esc << none << on(PanelScreen::Settings) << consumed(Action::BackToChat);
        QTest::newRow("settings, a field or a list takes it first")
            << esc << none << with(on(PanelScreen::Settings), &S::controlTakesEscape) << passOn;
        QTest::newRow("onboarding: passed on") << esc << none << on(PanelScreen::Onboarding) << passOn;
        PanelKeys::State elsewhere = chat();
        elsewhere.inPanel = false;
        QTest::newRow("our dialog or menu keeps its Escape") << esc << none << elsewhere << passOn;

        // Ctrl with a digit opens the chat at that place; only Ctrl counts.
        QTest::newRow("Ctrl+1") << int(Qt::Key_1) << ctrl << chat() << consumed(Action::OpenThread, 1);
        QTest::newRow("Ctrl+9") << int(Qt::Key_9) << ctrl << chat() << consumed(Action::OpenThread, 9);
        // The keypad modifier is tolerated beside Ctrl, whereas Shift or Alt turns the same kind
        // of press into a pass.
        QTest::newRow("Ctrl+5 on the keypad") << int(Qt::Key_5) << int(Qt::ControlModifier | Qt::KeypadModifier)
                                              << chat() << consumed(Action::OpenThread, 5);
        QTest::newRow("Ctrl+0 is not one") << int(Qt::Key_0) << ctrl << chat() << passOn;
        QTest::newRow("Ctrl+Shift+1") << int(Qt::Key_1) << int(Qt::ControlModifier | Qt::ShiftModifier) << chat()
                                      << passOn;
        QTest::newRow("Ctrl+Alt+2") << int(Qt::Key_2) << int(Qt::ControlModifier | Qt::AltModifier) << chat() << passOn;
        QTest::newRow("a digit alone") << int(Qt::Key_3) << none << chat() << passOn;
        QTest::newRow("Ctrl+3 on the settings") << int(Qt::Key_3) << ctrl << on(PanelScreen::Settings) << passOn;
        QTest::newRow("other keys pass") << int(Qt::Key_A) << ctrl << chat() << passOn;
    }

    // Where the key's place in the digit row is known, the place is the digit, whatever it types.
    void ctrlWithAKeyOfTheDigitRow_data()
    {
        QTest::addColumn<int>("key");
        QTest::addColumn<int>("modifiers");
        QTest::addColumn<int>("place");
        QTest::addColumn<PanelKeys::Decision>("expected");
        const int ctrl = Qt::ControlModifier;
        // The key code is no digit, so position 1 can come only from the place.
        QTest::newRow("French, the first key: &")
            << int(Qt::Key_Ampersand) << ctrl << 1 << consumed(Action::OpenThread, 1);
        QTest::newRow("French, the second key: é")
            << int(Qt::Key_Eacute) << ctrl << 2 << consumed(Action::OpenThread, 2);
        QTest::newRow("US, the ninth key: 9") << int(Qt::Key_9) << ctrl << 9 << consumed(Action::OpenThread, 9);
        QTest::newRow("Shift still defeats it")
            << int(Qt::Key_1) << int(Qt::ControlModifier | Qt::ShiftModifier) << 1 << passOn;
        QTest::newRow("a key off the row") << int(Qt::Key_A) << ctrl << 0 << passOn;
        // Place 0 means the place is unknown, so the key code decides: Key_4 gives position 4,
        // while Key_A above gives nothing.
        QTest::newRow("the keypad's 4 has no place")
            << int(Qt::Key_4) << int(Qt::ControlModifier | Qt::KeypadModifier) << 0 << consumed(Action::OpenThread, 4);
    }

    void ctrlWithAKeyOfTheDigitRow()
    {
        QFETCH(int, key);
        QFETCH(int, modifiers);
        QFETCH(int, place);
        QFETCH(PanelKeys::Decision, expected);
        QCOMPARE(PanelKeys::decide(key, Qt::KeyboardModifiers(modifiers), chat(), place), expected);
    }

    void decide()
    {
        QFETCH(int, key);
        QFETCH(int, modifiers);
        QFETCH(PanelKeys::State, state);
        QFETCH(PanelKeys::Decision, expected);
        // Called without a place, so digits are judged by key code alone.
        const PanelKeys::Decision decision = PanelKeys::decide(key, Qt::KeyboardModifiers(modifiers), state);
        // Fields are compared one by one, so a failure shows which differs; the first mismatch
        // ends the row.
        QCOMPARE(int(decision.action), int(expected.action));
        QCOMPARE(decision.consumed, expected.consumed);
        QCOMPARE(decision.position, expected.position);
    }
};

// No application object is created, as decide() works on plain values. The moc include has to
// follow the class because Q_OBJECT is used in a source file.
QTEST_APPLESS_MAIN(TestPanelKeys)
#include "tst_panelkeys.moc"
