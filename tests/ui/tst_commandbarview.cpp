/*
 * Drives the chat screen in a window with synthetic keys, clicks and drops, then compares what its
 * items show with the view model, message list, stores and scripted services behind them. A test
 * that needs a screen builds its own, waits for ready(), queues the replies it wants before
 * sending anything, acts, and checks. Effects expected within the event itself are checked at
 * once; those that depend on layout, queued calls or a reply are polled with QTRY macros, qWaitFor
 * or waitUntilIdle. Helpers in the unnamed namespace find items by name and return null or an
 * empty value when they have nothing to give. Slots ending in _data feed rows to the slot of the
 * same name. Screenshots are written along the way and compared with nothing.
 */
#include "appcastfixture.h"
#include "chatpalette.h"
#include "chatscreen.h"
#include "commandbaractions.h"
#include "engineharness.h"
#include "fakehttpserver.h"
#include "knowledgetoggle.h"
#include "markdownrenderer.h"
#include "quickitems.h"
#include "serviceerror.h"
#include "slashcommandlistmodel.h"
#include "testdata.h"
#include "tokencounts.h"
#include "uitestsetup.h"
#include "updatechecker.h"
#include "voicerecorder.h"
#include "wavfilecapture.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QMimeData>
#include <QPainter>
#include <QQmlComponent>
#include <QQmlContext>
#include <QQmlEngine>
#include <QQmlExpression>
#include <QQuickItem>
#include <QQuickView>
#include <QtQml/qqmlextensionplugin.h>
#include <QtQuickTest/quicktest.h>
#include <QtTest>

// These imports refer to the statically linked QML modules by symbol, so the linker keeps them and
// the engine can find their types. The macro declares a function at global scope, so it has to
// stay outside the namespace below.
Q_IMPORT_QML_PLUGIN(Velnora_CommandBarPlugin)
Q_IMPORT_QML_PLUGIN(Velnora_ConversationPlugin)
Q_IMPORT_QML_PLUGIN(Velnora_AnswerPlugin)
Q_IMPORT_QML_PLUGIN(Velnora_ShellPlugin)

namespace {

using Screen = ChatScreen;

// Clicks an item where a person would: in its middle.
void click(QWindow *window, QQuickItem *item)
{
    // A failed QVERIFY returns from this helper and marks the test as failed, but the calling test
    // goes on with its next line.
    QVERIFY(item);
    // The mouse event wants window coordinates, which for an item in the window are its scene
    // coordinates. An item 40 wide and 20 high at scene (100, 50) is clicked at (120, 60).
    const QPointF centre = item->mapToScene(QPointF(item->width() / 2, item->height() / 2));
    QTest::mouseClick(window, Qt::LeftButton, Qt::NoModifier, centre.toPoint());
}

// The knowledge menu, a window of its own, once the button has opened it.
QQuickWindow *openKnowledgeMenu(ChatScreen &screen)
{
    // Yields null in three cases: there is no button, its menu property holds no window, or the
    // menu has not become visible within the default wait. Callers check the result before they
    // use it.
    QQuickItem *button = screen.item("knowledgeButton");
    auto *menu = button ? button->property("menu").value<QQuickWindow *>() : nullptr;
    if (!menu)
        return nullptr;
    // The button lives in the chat's window, so the click goes there; clicks on the menu's entries
    // go to the menu's own window.
    click(&screen.view, button);
    return QTest::qWaitFor([menu] { return menu->isVisible(); }) ? menu : nullptr;
}

QQuickItem *menuItem(QQuickWindow *menu, const char *name)
{
    // The search starts at the menu's content item, since a separate window has its own item tree
    // that is not below the chat screen's root.
    return findItem(menu->contentItem(), QLatin1String(name));
}

// The menu's base items, once it shows them all.
QList<QQuickItem *> knowledgeChoices(QQuickWindow *menu, int expected)
{
    // Declared outside the lambda so that the result of the last poll outlives the wait and can be
    // returned.
    QList<QQuickItem *> choices;
    const bool shown = QTest::qWaitFor([&] {
        // Emptied before every pass, so that the count compared below covers the hits of this pass
        // alone.
        choices.clear();
        findItems(menu->contentItem(), QLatin1String("knowledgeBaseChoice"), choices);
        return choices.size() == expected;
    });
    // A timeout gives an empty list rather than a partial one. A caller's loop then runs zero
    // times and the check after it fails.
    return shown ? choices : QList<QQuickItem *>();
}

// The chat screen with the menu over it where it opened.
void shootWithMenu(ChatScreen &screen, QQuickWindow *menu, const QString &name)
{
    // grabWindow captures a single window, so the menu is grabbed separately and painted over the
    // picture of the chat.
    QImage picture = screen.view.grabWindow();
    QPainter painter(&picture);
    // Both positions are on the screen, so their difference is the menu's place inside the
    // picture. With the view at (100, 50) and the menu at (300, 200), it is drawn at (200, 150).
    painter.drawImage(menu->position() - screen.view.position(), menu->grabWindow());
    painter.end();
    // Creates parent folders as needed and does nothing when the folder is already there; save()
    // would not create it.
    QDir().mkpath(QStringLiteral(VELNORA_SHOT_DIR));
    picture.save(QStringLiteral(VELNORA_SHOT_DIR "/") + name + QStringLiteral(".png"));
}

KnowledgeBase knowledgeBase(const QString &name)
{
    // Each call draws a new id, so two bases stay distinct even under one name. The root points to
    // a folder that is not meant to exist: the tests need the base as an entry in the store and
    // menu, not its files.
    KnowledgeBase base;
    base.id = QUuid::createUuid();
    base.name = name;
    base.rootURL = QStringLiteral("/nonexistent/") + name;
    return base;
}

// The palette's row for `name`, once it has its height.
QQuickItem *paletteRow(QQuickItem *palette, const QString &name)
{
    // Looks once and does not wait. Callers poll it with QTRY_VERIFY, because rows are created and
    // laid out some time after the text changes.
    QList<QQuickItem *> rows;
    findItems(palette, QLatin1String("commandRow"), rows);
    for (QQuickItem *row : rows) {
        // A row of height 0 has not been laid out yet, and a click computed from its middle would
        // land on its top edge, so it counts as not found.
        if (row->property("name").toString() == name && row->height() > 0)
            return row;
    }
    return nullptr;
}

QRectF sceneRect(const QQuickItem *item)
{
    // Scene coordinates make rectangles of items with different parents comparable with each other
    // and with the window's rectangle, which starts at (0, 0).
    return item->mapRectToScene(QRectF(0, 0, item->width(), item->height()));
}

// Returns the full path, or an empty string if the file cannot be opened. The file is flushed and
// closed when the local QFile goes out of scope, so its bytes are on disk once the caller has the
// path. The directory object has to outlive every use of that path, as its destructor deletes the
// folder.
QString writeFile(const QTemporaryDir &dir, const QString &name, const QByteArray &bytes)
{
    QFile file(dir.filePath(name));
    if (!file.open(QIODevice::WriteOnly))
        return {};
    file.write(bytes);
    return file.fileName();
}

}  // namespace

// Qt Test runs the private slots one after the other, and a slot with a _data partner once per
// row. Since the tests keep no members here and build their screens locally, a test does not
// depend on the text, chat or replies left by the one before it.
class TestCommandBarView : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void initTestCase()
    {
        // Qt Test calls initTestCase once, ahead of the first test, so the shared setup is done
        // before a screen exists.
        prepareUiTests();
    }

    void returnSendsTheQuestionAndKeepsTheFocus()
    {
        Screen screen;
        QVERIFY(screen.ready());
        typeText(&screen.view, QStringLiteral("What is new?"));
        QCOMPARE(screen.input(), QStringLiteral("What is new?"));
        QTest::keyClick(&screen.view, Qt::Key_Return);

        // The field is emptied and the question stored within the key event itself, so these
        // checks do not wait. Only one message is there because the answer needs the event loop to
        // run.
        QCOMPARE(screen.input(), QString());
        QCOMPARE(screen.messages().size(), 1);
        QCOMPARE(screen.messages().at(0).content, QStringLiteral("What is new?"));
        QVERIFY(screen.engine.waitUntilIdle());
        // The second message is the answer; no reply was scripted, so the fake service gives its
        // default one.
        QTRY_COMPARE(screen.messages().size(), 2);
        QTRY_VERIFY(screen.editor()->hasActiveFocus());
    }

    // After an answer its follow-up questions flow as chips, wrapping onto rows 6 apart where the
    // panel is narrow; the dismiss chip comes last; a click on a chip asks its question.
    void followUpChipsWrapAndAsk()
    {
        Screen screen;
        QVERIFY(screen.ready());
        // The first question is long enough to fill a narrow row on its own, which forces the
        // wrapping checked below.
        const QStringList questions{QStringLiteral("How does the refund policy treat late returns?"),
                                    QStringLiteral("What about gift cards?"),
                                    QStringLiteral("Is there a fee for exchanges abroad?")};
        // Follow-ups come from a scripted service separate from the one that answers, and as the
        // text of a JSON array of strings. The reply is queued before the question is sent, so it
        // is waiting when the suggestions are asked for.
        screen.engine.suggestions->enqueue(
            ScriptedReply().text(QString::fromUtf8(QJsonDocument(QJsonArray::fromStringList(questions)).toJson())));
        typeText(&screen.view, QStringLiteral("Refunds?"));
        QTest::keyClick(&screen.view, Qt::Key_Return);
        QVERIFY(screen.engine.waitUntilIdle());
        QTRY_VERIFY(screen.item("followUpOverlay") && screen.item("followUpOverlay")->isVisible());

        QQuickItem *flow = screen.item("followUpFlow");
        // The flow gets the panel's width less 24: 580 gives 556 here, and 340 gives 316 after the
        // resize.
        QTRY_COMPARE(flow->width(), 580.0 - 24);

        // Resizing the view does not by itself prove the root has the new size, so the root is set
        // to match by hand.
        screen.view.resize(340, 520);
        screen.root->setSize(QSizeF(screen.view.size()));
        QTRY_COMPARE(flow->width(), 340.0 - 24);
        // The chips are placed during polish, after the width has changed. Positions read earlier
        // could still be those of the wide layout.
        QVERIFY(QQuickTest::qWaitForPolish(flow));
        QList<QQuickItem *> chips;
        findItems(screen.root.get(), QLatin1String("followUpChip"), chips);
        QCOMPARE(chips.size(), 3);
        // The dismiss chip has its own name, so it is not among the three counted above.
        QQuickItem *dismiss = screen.item("dismissFollowUps");
        QVERIFY(dismiss);
        // The first chip is as wide as the row allows, its text cut at the edge.
        QCOMPARE(chips.at(0)->position(), QPointF(0, 0));
        // Together these two bounds say that the first chip fits its row but leaves too little for
        // the second. With a flow of 316 and a second chip 130 wide, the first must be wider than
        // 186 and at most 316.
        QVERIFY(chips.at(0)->width() <= flow->width());
        QVERIFY(chips.at(0)->width() > flow->width() - chips.at(1)->width());
        // So the second chip starts a new row at x 0, one chip height plus the gap of 6 further
        // down.
        QCOMPARE(chips.at(1)->position(), QPointF(0, chips.at(0)->height() + 6));
        QCOMPARE(chips.at(2)->y(), chips.at(1)->y() + chips.at(1)->height() + 6);
        // The dismiss chip still fits beside the third chip, so it shares that row, with the same
        // gap of 6 between them.
        QCOMPARE(dismiss->y(), chips.at(2)->y());
        QCOMPARE(dismiss->x(), chips.at(2)->x() + chips.at(2)->width() + 6);
        screen.shoot(QStringLiteral("followup-chips-narrow"));

        // Several items carry this name; the click is expected to reach the first of them, whose
        // question is compared below.
        screen.click("followUpChip");
        // One stream was the typed question, the second is the chip's.
        QTRY_COMPARE(screen.engine.service->streamCount(), 2);
        QCOMPARE(screen.engine.service->requests().constLast().messages.constLast().content, questions.first());
        // The chip sends its question directly, leaving no copy in the input.
        QVERIFY(screen.input().isEmpty());
        QVERIFY(screen.engine.waitUntilIdle());
        // Index 0 holds the typed question, 1 its answer and 2 the question from the chip.
        QCOMPARE(screen.messages().at(2).content, questions.first());
    }

    // One question: one chip and the dismiss chip, which puts the overlay away.
    void aSingleFollowUpCanBeDismissed()
    {
        Screen screen;
        QVERIFY(screen.ready());
        // An array with a single string, so exactly one chip is expected next to the dismiss chip.
        screen.engine.suggestions->enqueue(ScriptedReply().text(QStringLiteral("[\"Why?\"]")));
        typeText(&screen.view, QStringLiteral("Refunds?"));
        QTest::keyClick(&screen.view, Qt::Key_Return);
        QVERIFY(screen.engine.waitUntilIdle());
        QTRY_VERIFY(screen.item("followUpOverlay") && screen.item("followUpOverlay")->isVisible());
        QList<QQuickItem *> chips;
        findItems(screen.root.get(), QLatin1String("followUpChip"), chips);
        QCOMPARE(chips.size(), 1);
        screen.click("dismissFollowUps");
        QTRY_VERIFY(!screen.item("followUpOverlay")->isVisible());
        // Dismissing has to change the model as well as the item, or the overlay could come back
        // with the next binding update.
        QVERIFY(!screen.engine.viewModel->showFollowUps());
        // Still the one stream of the typed question: neither fetching the suggestions nor
        // dismissing them adds to this service's count.
        QCOMPARE(screen.engine.service->streamCount(), 1);
    }

    // Spaces alone count as no question. The text is left as it was typed instead of being
    // cleared, and no message is stored.
    void returnOnBlanksSendsNothing()
    {
        Screen screen;
        QVERIFY(screen.ready());
        typeText(&screen.view, QStringLiteral("   "));
        QTest::keyClick(&screen.view, Qt::Key_Return);
        // Consumed: no line break, nothing sent.
        QCOMPARE(screen.input(), QStringLiteral("   "));
        QCOMPARE(screen.engine.service->streamCount(), 0);
        QVERIFY(screen.messages().isEmpty());
    }

    void shiftReturnAddsALineAtTheEnd()
    {
        Screen screen;
        QVERIFY(screen.ready());
        typeText(&screen.view, QStringLiteral("first"));
        // Puts the caret in front of the text. The next check can then tell a break added at the
        // end, "first\n", from one inserted at the caret, "\nfirst".
        QTest::keyClick(&screen.view, Qt::Key_Home);
        QTest::keyClick(&screen.view, Qt::Key_Return, Qt::ShiftModifier);
        QCOMPARE(screen.input(), QStringLiteral("first\n"));
        // The caret has to move along with the added line: typing now continues behind the break
        // and not at the start where Home had put it.
        typeText(&screen.view, QStringLiteral("second"));
        QCOMPARE(screen.input(), QStringLiteral("first\nsecond"));
        QVERIFY(screen.messages().isEmpty());
    }

    // Return with Ctrl takes the same way as a plain Return: the question is stored at once and
    // the field is emptied. The count is 1 because it is read before an answer can arrive.
    void ctrlReturnSendsLikeTheButton()
    {
        Screen screen;
        QVERIFY(screen.ready());
        typeText(&screen.view, QStringLiteral("Button?"));
        QTest::keyClick(&screen.view, Qt::Key_Return, Qt::ControlModifier);
        QCOMPARE(screen.messages().size(), 1);
        QCOMPARE(screen.input(), QString());
    }

    void upRecallsTheLastQuestion()
    {
        Screen screen;
        QVERIFY(screen.ready());
        // No question yet: the key goes on and changes nothing.
        QTest::keyClick(&screen.view, Qt::Key_Up);
        QCOMPARE(screen.input(), QString());

        typeText(&screen.view, QStringLiteral("Where is the report?"));
        QTest::keyClick(&screen.view, Qt::Key_Return);
        // Waits for the answer, so the recall happens in a settled chat. Sending has also emptied
        // the field, which is the condition for Up to recall.
        QVERIFY(screen.engine.waitUntilIdle());
        QTest::keyClick(&screen.view, Qt::Key_Up);
        QCOMPARE(screen.input(), QStringLiteral("Where is the report?"));

        // In a field with text the arrow only moves the cursor.
        QTest::keyClick(&screen.view, Qt::Key_Up);
        QCOMPARE(screen.input(), QStringLiteral("Where is the report?"));
    }

    // Backspace has an order of precedence: first it deletes text, and once the field is empty it
    // removes what is pending. With neither text nor pending items it has no effect.
    void backspaceDeletesTextThenPendingItems()
    {
        Screen screen;
        QVERIFY(screen.ready());
        typeText(&screen.view, QStringLiteral("ab"));
        QTest::keyClick(&screen.view, Qt::Key_Backspace);
        QCOMPARE(screen.input(), QStringLiteral("a"));
        QTest::keyClick(&screen.view, Qt::Key_Backspace);
        QCOMPARE(screen.input(), QString());
        // Nothing pending: the key changes nothing.
        QTest::keyClick(&screen.view, Qt::Key_Backspace);
        QCOMPARE(screen.input(), QString());

        // A context waits: while there is text Backspace only deletes text.
        screen.engine.viewModel->setContext(QStringLiteral("selected words"));
        QTRY_VERIFY(screen.item("contextChip")->isVisible());
        typeText(&screen.view, QStringLiteral("x"));
        QTest::keyClick(&screen.view, Qt::Key_Backspace);
        // The key before this one deleted the "x", so the context must still be there. The next
        // one meets an empty field and takes the context away.
        QVERIFY(screen.engine.viewModel->contextText());
        QTest::keyClick(&screen.view, Qt::Key_Backspace);
        QVERIFY(!screen.engine.viewModel->contextText());
        // With the context gone and no text left, the bar is back in its empty state and not in
        // one that still expects a question.
        QCOMPARE(screen.engine.viewModel->state(), BarState::empty());
        QTRY_VERIFY(!screen.item("contextChip")->isVisible());
    }

    void backspaceRemovesChipsFromTheLast()
    {
        Screen screen;
        QVERIFY(screen.ready());
        // Local to the test, so the folder and its files exist until the dropped files have been
        // read.
        const QTemporaryDir dir;
        const QByteArray png = QByteArray::fromBase64("iVBORw0KGgoAAAANSUhEUgAAAAEAAAABCAYAAAAfFcSJAAAADUlEQV"
                                                      "R42mNk+M9QDwADhgGAWjR9awAAAABJRU5ErkJggg==");
        // Both files have the same bytes; they are told apart by name. The order in the list
        // matters, as removal is expected to start from its end.
        const QList<QUrl> urls{QUrl::fromLocalFile(writeFile(dir, QStringLiteral("a.png"), png)),
                               QUrl::fromLocalFile(writeFile(dir, QStringLiteral("b.png"), png))};
        screen.drop(urls);
        QTRY_COMPARE(screen.engine.viewModel->attachments().size(), 2);
        // The context is set after the images, yet it is not the first to go: the two presses
        // below remove b.png and then a.png, and the context is still there afterwards.
        screen.engine.viewModel->setContext(QStringLiteral("ctx"));
        QTest::keyClick(&screen.view, Qt::Key_Backspace);
        QCOMPARE(screen.engine.viewModel->attachments().size(), 1);
        QCOMPARE(screen.engine.viewModel->attachments().at(0).filename, QStringLiteral("a.png"));
        QTest::keyClick(&screen.view, Qt::Key_Backspace);
        QVERIFY(screen.engine.viewModel->attachments().isEmpty());
        QVERIFY(screen.engine.viewModel->contextText());
    }

    void aSlashOpensThePalette()
    {
        Screen screen;
        QVERIFY(screen.ready());
        // The palette exists from the start and is merely hidden, so one pointer serves the whole
        // test.
        auto *palette = screen.item("slashCommandPalette");
        QVERIFY(palette);
        QVERIFY(!palette->isVisible());

        typeText(&screen.view, QStringLiteral("/"));
        QTRY_VERIFY(palette->isVisible());
        // The general commands, none of the connectors.
        QCOMPARE(palette->property("count").toInt(), 9);
        QTest::keyClick(&screen.view, Qt::Key_Backspace);
        // Deleting the slash leaves an empty field, and that closes the palette again.
        QTRY_VERIFY(!palette->isVisible());

        // A command that waits for its argument only fills the input.
        typeText(&screen.view, QStringLiteral("/se"));
        QTRY_VERIFY(palette->isVisible());
        QQuickItem *row = nullptr;
        // QTRY_VERIFY evaluates its expression again on every poll, so the assignment inside it
        // keeps looking until the row is there with a height. The pointer is then set for the
        // lines below.
        QTRY_VERIFY((row = paletteRow(palette, QStringLiteral("search"))));
        // The column makes room for the palette when it next lays out; click where the row ends up.
        QVERIFY(QQuickTest::qWaitForPolish(screen.item("mainColumn")));
        QTest::mouseClick(&screen.view, Qt::LeftButton, {},
                          row->mapToScene(QPointF(row->width() / 2, row->height() / 2)).toPoint());
        // The trailing space is part of the fill: the argument can be typed straight after it.
        QCOMPARE(screen.input(), QStringLiteral("/search "));
        QVERIFY(screen.messages().isEmpty());
        // The user goes on typing the argument.
        QVERIFY(screen.editor()->hasActiveFocus());

        // One that needs no argument runs at once.
        screen.engine.viewModel->setInputText(QString());
        // The field was emptied just before; otherwise the text would read "/search /new" and the
        // palette would not be asked for this command.
        typeText(&screen.view, QStringLiteral("/new"));
        // Copied before the click, since the click replaces the active chat. It may be empty if no
        // chat is active yet.
        const std::optional<ChatThread> before = screen.engine.threads.activeThread();
        QQuickItem *newChat = nullptr;
        QTRY_VERIFY((newChat = paletteRow(palette, QStringLiteral("new"))));
        QVERIFY(QQuickTest::qWaitForPolish(screen.item("mainColumn")));
        QTest::mouseClick(&screen.view, Qt::LeftButton, {},
                          newChat->mapToScene(QPointF(newChat->width() / 2, newChat->height() / 2)).toPoint());
        QCOMPARE(screen.input(), QString());
        QVERIFY(screen.engine.threads.activeThread());
        // Either there was no chat before, or the active one now has another id. Comparing ids
        // catches a command that merely clears the old chat.
        QVERIFY(!before || before->id != screen.engine.threads.activeThread()->id);
        QVERIFY(screen.messages().isEmpty());
    }

    // Whatever fills the input from outside leaves the caret at the end: typing goes on after it.
    void typingGoesOnAfterAFillFromOutside_data()
    {
        // "fill" picks the branch that puts text into the input, and "expected" is the whole text
        // after "cats" has been typed on top. A recalled "Where?" thus has to become "Where?cats",
        // which a caret left at the start would turn into "catsWhere?".
        QTest::addColumn<QString>("fill");
        QTest::addColumn<QString>("expected");
        QTest::newRow("palette command") << QStringLiteral("palette") << QStringLiteral("/search cats");
        QTest::newRow("dropped text file") << QStringLiteral("drop") << QStringLiteral("[notes.txt]\nLine one\ncats");
        QTest::newRow("recalled question") << QStringLiteral("recall") << QStringLiteral("Where?cats");
        QTest::newRow("text handed to the panel") << QStringLiteral("handedIn") << QStringLiteral("Hello cats");
    }

    void typingGoesOnAfterAFillFromOutside()
    {
        QFETCH(QString, fill);
        QFETCH(QString, expected);
        Screen screen;
        QVERIFY(screen.ready());
        // Declared outside the branches so that the dropped file outlives the branch that writes
        // it.
        const QTemporaryDir dir;
        if (fill == QLatin1String("palette")) {
            typeText(&screen.view, QStringLiteral("/se"));
            QQuickItem *row = nullptr;
            QTRY_VERIFY((row = paletteRow(screen.item("slashCommandPalette"), QStringLiteral("search"))));
            QVERIFY(QQuickTest::qWaitForPolish(screen.item("mainColumn")));
            QTest::mouseClick(&screen.view, Qt::LeftButton, {},
                              row->mapToScene(QPointF(row->width() / 2, row->height() / 2)).toPoint());
            QCOMPARE(screen.input(), QStringLiteral("/search "));
        } else if (fill == QLatin1String("drop")) {
            // The file's own final line break ends the fill, which is why "cats" is expected on a
            // line of its own.
            QVERIFY(screen.drop({QUrl::fromLocalFile(writeFile(dir, QStringLiteral("notes.txt"), "Line one\n"))}));
            QTRY_COMPARE(screen.input(), QStringLiteral("[notes.txt]\nLine one\n"));
        } else if (fill == QLatin1String("recall")) {
            typeText(&screen.view, QStringLiteral("Where?"));
            QTest::keyClick(&screen.view, Qt::Key_Return);
            QVERIFY(screen.engine.waitUntilIdle());
            QTest::keyClick(&screen.view, Qt::Key_Up);
            QCOMPARE(screen.input(), QStringLiteral("Where?"));
        } else {
            // As the panel's showWithInput and dictation do.
            screen.engine.viewModel->setInputText(QStringLiteral("Hello "));
        }
        // Keys go to the item with the focus, and the focus may come back through a queued call.
        // Typing before that would lose letters.
        QTRY_VERIFY(screen.editor()->hasActiveFocus());
        typeText(&screen.view, QStringLiteral("cats"));
        QCOMPARE(screen.input(), expected);
        // The caret sits behind the last letter: position 10 for "Where?cats".
        QCOMPARE(screen.editor()->property("cursorPosition").toInt(), expected.size());
    }

    // A bare "/" lists every general command; at any height the palette takes only the room left,
    // scrolls through the rest, and the header, the input and its row stay whole and in view.
    void thePaletteLeavesTheInputInView_data()
    {
        // The smaller heights squeeze the column harder. The checks are the same for all rows;
        // only the screenshot is limited to 520.
        QTest::addColumn<int>("height");
        QTest::newRow("520, the height a new chat asks for") << 520;
        QTest::newRow("360") << 360;
        QTest::newRow("240") << 240;
    }

    void thePaletteLeavesTheInputInView()
    {
        QFETCH(int, height);
        Screen screen;
        // The sizes are set before ready(), so the screen is first laid out at the tested height.
        // View and root are sized separately.
        screen.view.resize(580, height);
        screen.root->setSize(QSizeF(580, height));
        QVERIFY(screen.ready());
        typeText(&screen.view, QStringLiteral("/"));
        QQuickItem *palette = screen.item("slashCommandPalette");
        QTRY_VERIFY(palette->isVisible());
        QCOMPARE(palette->property("count").toInt(), 9);
        // Opening the palette changes the column's layout. The rectangles below are read after
        // that has been carried out.
        QVERIFY(QQuickTest::qWaitForPolish(screen.item("mainColumn")));

        const QRectF window(0, 0, 580, height);
        const QRectF input = sceneRect(screen.item("inputField"));
        const QRectF shown = sceneRect(palette);
        // The message adds the measured edge to the log, since a bare false would not show by how
        // much the input left the window.
        QVERIFY2(window.contains(input), qPrintable(QStringLiteral("input at %1").arg(input.bottom())));
        // The palette's lower edge may touch the input's upper edge but not pass it. Scene y grows
        // downwards.
        QVERIFY2(shown.bottom() <= input.top(),
                 qPrintable(QStringLiteral("%1 > %2").arg(shown.bottom()).arg(input.top())));
        QVERIFY(window.contains(sceneRect(screen.item("sendButton"))));
        QQuickItem *header = screen.item("chatHeader");
        // Height equal to implicit height means that the column has not shrunk the header to make
        // room.
        QCOMPARE(header->height(), header->implicitHeight());
        // A few rows, the rest scrolled to.
        QQuickItem *list = screen.item("paletteList");
        // More than 30 high, the list shows something useful. With its content taller than itself
        // and dragging enabled, the other rows can be reached.
        QVERIFY(list->height() > 30);
        QVERIFY(list->property("contentHeight").toReal() > list->height());
        QVERIFY(list->property("interactive").toBool());
        if (height == 520) {
            // Waits for the palette to be fully opaque, so the picture does not catch it half
            // faded in.
            QTRY_COMPARE(palette->opacity(), 1.0);
            screen.shoot(QStringLiteral("chat-palette"));
        }

        // The input goes on working: the list filters as the user types.
        typeText(&screen.view, QStringLiteral("se"));
        // The text is now "/se", and of the nine commands one is left.
        QTRY_COMPARE(palette->property("count").toInt(), 1);
        QCOMPARE(screen.input(), QStringLiteral("/se"));
    }

    // A slash alone opens the palette, but no command matches "zzz". It has to be hidden then, and
    // not stand there as an empty box.
    void aPaletteWithNothingToOfferStaysHidden()
    {
        Screen screen;
        QVERIFY(screen.ready());
        typeText(&screen.view, QStringLiteral("/zzz"));
        QVERIFY(!screen.item("slashCommandPalette")->isVisible());
    }

    void droppedFilesReachTheQuestion()
    {
        Screen screen;
        QVERIFY(screen.ready());
        const QTemporaryDir dir;
        const QString notes = writeFile(dir, QStringLiteral("notes.txt"), "Line one\n");
        typeText(&screen.view, QStringLiteral("Read this"));

        // Dragging words, not files, shows no drop target and changes nothing.
        QVERIFY(!screen.drop({}, true));
        // The refused drag must leave the typed text alone, as the next drop is expected to add to
        // exactly this text.
        QCOMPARE(screen.input(), QStringLiteral("Read this"));

        QVERIFY(screen.drop({QUrl::fromLocalFile(notes)}));
        // The file follows the existing text after a blank line, with its name in brackets on a
        // line of its own. Into an empty input the same file goes without that blank line.
        QTRY_COMPARE(screen.input(), QStringLiteral("Read this\n\n[notes.txt]\nLine one\n"));
        // The drop also has to end the highlighted state of the drop target, which nothing else
        // would reset once the drag is over.
        QCOMPARE(screen.root.get()->property("isDragTargeted").toBool(), false);
        // A text file becomes part of the question's text, so no chip is made for it.
        QVERIFY(screen.engine.viewModel->attachments().isEmpty());
    }

    void aDroppedImageBecomesAChip()
    {
        Screen screen;
        QVERIFY(screen.ready());
        const QTemporaryDir dir;
        const QByteArray png = QByteArray::fromBase64("iVBORw0KGgoAAAANSUhEUgAAAAEAAAABCAYAAAAfFcSJAAAADUlEQV"
                                                      "R42mNk+M9QDwADhgGAWjR9awAAAABJRU5ErkJggg==");
        screen.drop({QUrl::fromLocalFile(writeFile(dir, QStringLiteral("shot.png"), png))});
        // Polled, because the attachment need not be there by the time the drop returns.
        QTRY_COMPARE(screen.engine.viewModel->attachments().size(), 1);
        QTRY_VERIFY(screen.item("attachmentStrip")->isVisible());
        auto *name = screen.item("chipName");
        QVERIFY(name);
        QCOMPARE(name->property("text").toString(), QStringLiteral("shot.png"));

        // A file that cannot be attached says why above the input.
        screen.drop({QUrl::fromLocalFile(writeFile(dir, QStringLiteral("data.bin"), QByteArray("a\0b", 3)))});
        // The file dropped above holds a zero byte, so its length is given explicitly; built from
        // the literal alone, the array would end after "a".
        QQuickItem *refusal = screen.item("attachmentRefusal");
        QTRY_VERIFY(refusal->isVisible());
        QCOMPARE(refusal->property("text").toString(),
                 QStringLiteral("“data.bin” is not a text file, so it can’t be attached."));
        // The refusal concerns the new file alone: the image attached before stays.
        QCOMPARE(screen.engine.viewModel->attachments().size(), 1);
    }

    // After each of these the keyboard focus is back in the input.
    void theFocusReturnsToTheInput_data()
    {
        // Every row names an event that should bring the focus back. Its preparation and its
        // trigger are chosen by this name in the test.
        QTest::addColumn<QString>("event");
        QTest::newRow("new chat") << QStringLiteral("newChat");
        QTest::newRow("switcher closed") << QStringLiteral("switcherClosed");
        QTest::newRow("preview closed") << QStringLiteral("previewClosed");
        QTest::newRow("panel shown") << QStringLiteral("panelShown");
        QTest::newRow("question sent") << QStringLiteral("sent");
    }

    void theFocusReturnsToTheInput()
    {
        QFETCH(QString, event);
        Screen screen;
        QVERIFY(screen.ready());
        // A reference to the screen's own model, so the calls below act on what is displayed.
        CommandBarViewModel &model = *screen.engine.viewModel;
        // The closing events need something open first. This comes before the focus is taken away,
        // because opening or typing may itself involve the focus.
        if (event == QLatin1String("switcherClosed"))
            model.setShowSwitcher(true);
        if (event == QLatin1String("previewClosed"))
            model.setPreviewCitation(Citation{});
        if (event == QLatin1String("sent"))
            typeText(&screen.view, QStringLiteral("Hello"));
        // From here on the editor has no focus, so finding it there at the end must be the work of
        // the event.
        screen.unfocusInput();

        if (event == QLatin1String("newChat")) {
            model.startNewChat(false);
        } else if (event == QLatin1String("switcherClosed")) {
            model.setShowSwitcher(false);
        } else if (event == QLatin1String("previewClosed")) {
            model.setPreviewCitation(std::nullopt);
        } else if (event == QLatin1String("panelShown")) {
            model.setIsPanelVisible(true);
        } else {
            // Return in the input field, which holds no focus now: the send button's way.
            QMetaObject::invokeMethod(screen.item("inputField"), "submitted");
        }
        // Queued, never at once.
        QVERIFY(!screen.editor()->hasActiveFocus());
        // Polling runs the event loop, and with it the queued focus change.
        QTRY_VERIFY(screen.editor()->hasActiveFocus());
    }

    // Storing a message is no chat change: a selection the user is making in the transcript keeps
    // the focus.
    void theFocusStaysInATranscriptSelectionWhileAMessageIsStored()
    {
        Screen screen;
        QVERIFY(screen.ready());
        typeText(&screen.view, QStringLiteral("The first question"));
        QTest::keyClick(&screen.view, Qt::Key_Return);
        QVERIFY(screen.engine.waitUntilIdle());
        QTRY_COMPARE(screen.messages().size(), 2);

        // hold() stops the reply until release() is called, which leaves time to make a selection
        // while the answer is still outstanding.
        screen.engine.service->enqueue(ScriptedReply().hold().text(QStringLiteral("Later.")).turnComplete());
        typeText(&screen.view, QStringLiteral("Another"));
        QTest::keyClick(&screen.view, Qt::Key_Return);
        // Once the service reports a held reply, the second question has been sent and its changes
        // to the screen are under way or done.
        QTRY_COMPARE(screen.engine.service->holdingCount(), 1);

        // The user selects words of the first question with the mouse.
        QQuickItem *text = nullptr;
        // The bubble may exist before it has a size, and the drag below is computed from its
        // width.
        QTRY_VERIFY((text = screen.item("bubbleText")) && text->width() > 0);
        // The drag runs along the middle of the text, from 2 inside the left edge to 2 inside the
        // right one, so both ends are within the item.
        const QPointF from = text->mapToScene(QPointF(2, text->height() / 2));
        const QPointF to = text->mapToScene(QPointF(text->width() - 2, text->height() / 2));
        QTest::mousePress(&screen.view, Qt::LeftButton, {}, from.toPoint());
        // The pointer moves in two steps with the button down, so the text item sees a drag and
        // not just a press and a release far apart.
        QTest::mouseMove(&screen.view, ((from + to) / 2).toPoint());
        QTest::mouseMove(&screen.view, to.toPoint());
        QTest::mouseRelease(&screen.view, Qt::LeftButton, {}, to.toPoint());
        QTRY_VERIFY(text->hasActiveFocus());
        // Kept as text to show later that the same words are still selected, not merely that some
        // selection exists.
        const QString selected = text->property("selectedText").toString();
        QVERIFY(!selected.isEmpty());

        // Counted while the reply is held, so growth after the release comes from storing the
        // answer.
        const qsizetype stored = screen.messages().size();
        screen.engine.service->release();
        QVERIFY(screen.engine.waitUntilIdle());
        QTRY_VERIFY(screen.messages().size() > stored);
        // Focus changes are queued. Without this pause the checks below could pass before an
        // unwanted change had its turn.
        QTest::qWait(100);
        QVERIFY(text->hasActiveFocus());
        QCOMPARE(text->property("selectedText").toString(), selected);
        QVERIFY(!screen.editor()->hasActiveFocus());
    }

    void thinkingDotsThenStreamedTextThenTheAnswer()
    {
        Screen screen;
        QVERIFY(screen.ready());
        screen.shoot(QStringLiteral("chat-before"));
        // The first hold keeps the reply empty, which shows the thinking dots; the second stops it
        // after the first piece of text, which shows the streaming bubble. Each release() moves on
        // by one hold.
        screen.engine.service->enqueue(ScriptedReply()
                                           .hold()
                                           .text(QStringLiteral("The **answer**"))
                                           .hold()
                                           .text(QStringLiteral(" is here."))
                                           .turnComplete());
        typeText(&screen.view, QStringLiteral("Tell me"));
        QTest::keyClick(&screen.view, Qt::Key_Return);
        QTRY_COMPARE(screen.engine.service->holdingCount(), 1);
        QTRY_VERIFY(screen.item("thinkingBubble"));
        // The empty state has to give way as soon as a question is sent, before there is any text
        // to show.
        QVERIFY(!screen.item("emptyState")->isVisible());

        screen.engine.service->release();
        QTRY_VERIFY(screen.item("streamingBubble"));
        // The property holds the raw Markdown, so the asterisks are still in it; the bubble does
        // the formatting.
        QTRY_COMPARE(screen.item("streamingText")->property("markdown").toString(), QStringLiteral("The **answer**"));
        // The two bubbles exclude each other. Here the item is expected to be gone altogether, not
        // just hidden.
        QVERIFY(!screen.item("thinkingBubble"));
        screen.shoot(QStringLiteral("chat-during"));

        screen.engine.service->release();
        QVERIFY(screen.engine.waitUntilIdle());
        // The streaming bubble goes away once the stored message takes over, or the answer would
        // be seen twice.
        QTRY_VERIFY(!screen.item("streamingBubble"));
        QCOMPARE(screen.messages().constLast().content, QStringLiteral("The **answer** is here."));
        screen.shoot(QStringLiteral("chat-after"));
    }

    // The text streamed so far changes with every delta: it is laid out without filling the render
    // cache, which stays with the stored answers.
    void aStreamingAnswerLeavesTheRenderCacheAlone()
    {
        Screen screen;
        QVERIFY(screen.ready());
        // Twelve holds, each followed by one word: "word0", " word1" and so on up to " word11".
        // Each word can therefore be let through by itself.
        ScriptedReply reply;
        for (int i = 0; i < 12; ++i)
            reply.hold().text(QStringLiteral("%1word%2").arg(i ? QStringLiteral(" ") : QString()).arg(i));
        screen.engine.service->enqueue(reply.turnComplete());
        typeText(&screen.view, QStringLiteral("Stream"));
        QTest::keyClick(&screen.view, Qt::Key_Return);
        QTRY_COMPARE(screen.engine.service->holdingCount(), 1);
        // Read while the reply is held before its first word, so what the question added to the
        // cache is already in the baseline.
        const int before = renderCacheCount();
        QString streamed;
        // Releases 11 of the 12 words. The last one ends the turn, and a finished answer may enter
        // the cache, so it waits until the count has been compared.
        for (int i = 0; i < 11; ++i) {
            streamed += QStringLiteral("%1word%2").arg(i ? QStringLiteral(" ") : QString()).arg(i);
            screen.engine.service->release();
            // Waiting for each state to reach the bubble makes sure that eleven different texts
            // were laid out; released in a burst, they could be merged into fewer. The item is
            // checked for null because the bubble does not exist before the first word.
            QTRY_VERIFY(screen.item("streamingText")
                        && screen.item("streamingText")->property("markdown").toString() == streamed);
        }
        QCOMPARE(renderCacheCount(), before);
        // Lets the reply finish, so the screen is not torn down with a request still held.
        screen.engine.service->release();
        QVERIFY(screen.engine.waitUntilIdle());
    }

    void tryAgainResendsARefusedQuestion()
    {
        Screen screen;
        QVERIFY(screen.ready());
        // Only the first request is scripted to fail. The retry finds the queue empty and gets the
        // default reply, "Fine.", which is compared further down.
        screen.engine.service->enqueue(ScriptedReply().fail(ServiceError::badResponse(400)));
        typeText(&screen.view, QStringLiteral("Once more?"));
        QTest::keyClick(&screen.view, Qt::Key_Return);
        QVERIFY(screen.engine.waitUntilIdle());
        QCOMPARE(screen.engine.viewModel->state().kind(), BarState::Kind::Error);
        QQuickItem *button = nullptr;
        // The button has to exist, be visible and have a width, or the middle computed for the
        // click would not lie on it.
        QTRY_VERIFY((button = screen.item("tryAgainButton")) && button->isVisible() && button->width() > 0);
        QQuickItem *message = screen.item("errorMessage");
        QVERIFY(!message->property("text").toString().isEmpty());
        // The card holds its message.
        QQuickItem *card = screen.item("errorCard");
        // The message's right edge is converted to the card's coordinates, so it can be compared
        // with the card's width directly.
        QVERIFY(message->mapRectToItem(card, message->boundingRect()).right() <= card->width());

        QTest::mouseClick(&screen.view, Qt::LeftButton, {},
                          button->mapToScene(QPointF(button->width() / 2, button->height() / 2)).toPoint());
        // The question is prepared off the GUI thread before it is sent.
        QTRY_COMPARE(screen.engine.service->streamCount(), 2);
        // Request 0 was the refused one. Request 1 has to carry the same question as its last
        // message.
        QCOMPARE(screen.engine.service->requests().at(1).messages.constLast().content, QStringLiteral("Once more?"));
        QVERIFY(screen.engine.waitUntilIdle());
        QCOMPARE(screen.messages().constLast().content, QStringLiteral("Fine."));
        // After a successful retry the error leaves the transcript.
        QTRY_VERIFY(!screen.item("errorBubble"));
    }

    // The border needs both conditions: a temporary chat, which is what true asks for, and a
    // visible panel. The steps run through temporary while hidden, temporary while visible, and
    // ordinary while visible; only the second shows it.
    void theBorderOfATemporaryChatShowsWhileThePanelIs()
    {
        Screen screen;
        QVERIFY(screen.ready());
        auto *border = screen.item("temporaryChatBorder");
        QVERIFY(border);
        screen.engine.viewModel->startNewChat(true);
        QCOMPARE(border->property("shown").toBool(), false);
        screen.engine.viewModel->setIsPanelVisible(true);
        QCOMPARE(border->property("shown").toBool(), true);
        screen.engine.viewModel->startNewChat(false);
        QCOMPARE(border->property("shown").toBool(), false);
    }

    void theKnowledgeMenuWithoutBases()
    {
        Screen screen;
        QVERIFY(screen.ready());
        QCOMPARE(screen.item("activeKnowledgeBase")->isVisible(), false);
        QQuickWindow *menu = openKnowledgeMenu(screen);
        QVERIFY(menu);
        // With no bases the menu shows a line saying so, disabled so that it cannot be chosen,
        // while both ways of adding a base remain available.
        QVERIFY(menuItem(menu, "noKnowledgeBases")->isVisible());
        QVERIFY(!menuItem(menu, "noKnowledgeBases")->isEnabled());
        QVERIFY(menuItem(menu, "addKnowledgeFolder")->isEnabled());
        QVERIFY(menuItem(menu, "addKnowledgeArchive")->isEnabled());
        // Above the button, so the input stays in view.
        QQuickItem *button = screen.item("knowledgeButton");
        // The menu's y is a position on the screen, so the button's top is mapped to the screen as
        // well. A menu of height 120 at y 300 needs the button's top at 420 or below.
        QVERIFY(menu->y() + menu->height() <= button->mapToGlobal(QPointF(0, 0)).y());
        // A visible window may not have drawn its content yet; the pause gives it time before it
        // is grabbed.
        QTest::qWait(100);
        shootWithMenu(screen, menu, QStringLiteral("knowledge-menu-empty"));
        // Sent to the menu, which is a window of its own and handles its own keys.
        QTest::keyClick(menu, Qt::Key_Escape);
        QTRY_VERIFY(!menu->isVisible());
    }

    void choosingABaseActivatesAndDeactivatesIt()
    {
        Screen screen;
        QVERIFY(screen.ready());
        const KnowledgeBase garden = knowledgeBase(QStringLiteral("Garden"));
        const KnowledgeBase work = knowledgeBase(QStringLiteral("Work Notes"));
        // The order given here is the order expected in the menu further down.
        screen.engine.knowledge.setBases({garden, work});
        KnowledgeStore &store = screen.engine.knowledge;

        // Opens the menu anew on every call, since a choice closes it. A failed check inside
        // returns from the lambda only, so the caller's next comparison still runs.
        const auto choose = [&screen](const QString &name) {
            QQuickWindow *menu = openKnowledgeMenu(screen);
            QVERIFY(menu);
            // If two entries do not appear in time, the list is empty and control drops through to
            // the QFAIL.
            for (QQuickItem *choice : knowledgeChoices(menu, 2)) {
                if (choice->property("text").toString() == name) {
                    click(menu, choice);
                    QTRY_VERIFY(!menu->isVisible());
                    // Leaves after the one click: the menu is closed now, and going on would end
                    // in the failure below.
                    return;
                }
            }
            QFAIL("no such base in the menu");
        };

        choose(QStringLiteral("Work Notes"));
        QCOMPARE(store.activeKBId(), work.id);
        QTRY_COMPARE(screen.item("activeKnowledgeBase")->property("text").toString(), QStringLiteral("Work Notes"));
        QVERIFY(screen.item("activeKnowledgeBase")->isVisible());

        // The active base carries the check mark, the other an empty circle.
        QQuickWindow *menu = openKnowledgeMenu(screen);
        QVERIFY(menu);
        QStringList symbols;
        // Each entry is joined with its symbol, so a single comparison covers names, order and
        // marks.
        for (QQuickItem *choice : knowledgeChoices(menu, 2))
            symbols.append(choice->property("text").toString() + QLatin1Char('=')
                           + choice->property("symbol").toString());
        QCOMPARE(symbols, QStringList({QStringLiteral("Garden=circle"), QStringLiteral("Work Notes=circle-check")}));
        QTest::qWait(100);
        shootWithMenu(screen, menu, QStringLiteral("knowledge-menu-active"));
        QTest::keyClick(menu, Qt::Key_Escape);
        QTRY_VERIFY(!menu->isVisible());

        choose(QStringLiteral("Garden"));  // straight to the other
        QCOMPARE(store.activeKBId(), garden.id);
        choose(QStringLiteral("Garden"));  // the active one again: none
        // Choosing the active base clears the id altogether, so the result is an empty optional
        // and not some blank id.
        QCOMPARE(store.activeKBId(), std::nullopt);
        QTRY_VERIFY(!screen.item("activeKnowledgeBase")->isVisible());
    }

    void theKnowledgeMenuFollowsTheStore()
    {
        Screen screen;
        QVERIFY(screen.ready());
        KnowledgeStore &store = screen.engine.knowledge;
        // A second toggle on the screen's store, to read its text and state without going through
        // the items. It is declared after the screen and so destroyed first, while the store is
        // still alive.
        KnowledgeToggle toggle;
        toggle.setStore(&store);
        QCOMPARE(toggle.toolTip(), QStringLiteral("Knowledge base (inactive)"));
        const KnowledgeBase garden = knowledgeBase(QStringLiteral("Garden"));
        store.setBases({garden});
        store.setActiveKBId(garden.id);
        // The toggle answers at once when the store changes, whereas the label on the screen is
        // polled.
        QCOMPARE(toggle.toolTip(), QStringLiteral("Knowledge base active: Garden"));
        QTRY_COMPARE(screen.item("activeKnowledgeBase")->property("text").toString(), QStringLiteral("Garden"));
        // An id no base carries: the icon is lit, no name, no check mark.
        store.setActiveKBId(QUuid::createUuid());
        QCOMPARE(toggle.toolTip(), QStringLiteral("Knowledge base active: "));
        QVERIFY(toggle.isActive());
        // The base is still listed under its own id, and the active id differs from it. So no
        // entry can be taken for the active one, though the toggle counts as active.
        QCOMPARE(toggle.bases().constFirst().toMap().value(QStringLiteral("id")).toString(), garden.sourceId());
        QVERIFY(toggle.activeId() != garden.sourceId());
        QTRY_VERIFY(!screen.item("activeKnowledgeBase")->isVisible());
        QCOMPARE(screen.item("knowledgeIcon")->property("color").value<QColor>(), ChatPalette::accentColor());
        // Emptying the store has to reach the toggle as well, so that it does not go on offering
        // bases that are gone.
        store.setBases({});
        QVERIFY(toggle.bases().isEmpty());
    }

    void tokenCountsInShortForm_data()
    {
        // Counts below 1000 are shown as they are; from 1000 on they are divided by 1000 and given
        // one decimal.
        QTest::addColumn<qint64>("count");
        QTest::addColumn<QString>("shown");
        QTest::newRow("0") << qint64(0) << QStringLiteral("0");
        QTest::newRow("123") << qint64(123) << QStringLiteral("123");
        QTest::newRow("999") << qint64(999) << QStringLiteral("999");
        QTest::newRow("1000") << qint64(1000) << QStringLiteral("1.0k");
        QTest::newRow("1049") << qint64(1049) << QStringLiteral("1.0k");
        // 1050 / 1000 is 1.05, shown as 1.1k, while 1049 gives 1.049 and stays at 1.0k. The pair
        // marks the point where the rounding turns.
        QTest::newRow("1050") << qint64(1050) << QStringLiteral("1.1k");
        QTest::newRow("1500") << qint64(1500) << QStringLiteral("1.5k");
        // 999999 / 1000 is 999.999, which rounds to 1000.0. There is no larger unit than k, as the
        // next row shows too.
        QTest::newRow("999999") << qint64(999999) << QStringLiteral("1000.0k");
        QTest::newRow("1234567") << qint64(1234567) << QStringLiteral("1234.6k");
    }
    void tokenCountsInShortForm()
    {
        QFETCH(qint64, count);
        QFETCH(QString, shown);
        // The function takes a double, which holds whole numbers of this size exactly.
        QCOMPARE(TokenCounts::compact(double(count)), shown);
    }

    void theLastAnswersTokensShowInTheRow()
    {
        Screen screen;
        QVERIFY(screen.ready());
        // Before the first answer there is nothing to report, so the item is hidden instead of
        // showing zeros.
        QVERIFY(!screen.item("tokenUsage")->isVisible());
        // The first number is the input count, the second the output count. They lie on either
        // side of 1000, so both forms of display are seen.
        screen.engine.service->enqueue(ScriptedReply().text(QStringLiteral("Fine.")).usage(1500, 999).turnComplete());
        typeText(&screen.view, QStringLiteral("Hello"));
        QTest::keyClick(&screen.view, Qt::Key_Return);
        QVERIFY(screen.engine.waitUntilIdle());
        QTRY_VERIFY(screen.item("tokenUsage")->isVisible());
        QCOMPARE(screen.item("inputTokens")->property("text").toString(), QStringLiteral("1.5k"));
        QCOMPARE(screen.item("outputTokens")->property("text").toString(), QStringLiteral("999"));
        // The tip spells out the exact 1500 that the row shortens to 1.5k.
        QCOMPARE(TokenCounts::toolTip(1500, 999), QStringLiteral("Tokens — input: 1500, output: 999"));
        screen.shoot(QStringLiteral("input-row-token-usage"));
    }

    void theMicButtonShowsWhileItRecords()
    {
        // The spoken sentence at its own pace, then a quiet room: the dictation goes on until stopped.
        VoiceRecorder recorder(VoiceRecorder::Options{[] {
                                                          return std::make_unique<WavFileCapture>(
                                                              TestData::path(QStringLiteral("speech/question.wav")), 64,
                                                              true);
                                                      },
                                                      QLocale(QLocale::English, QLocale::UnitedStates), QString()});
        // The recorder is handed to the screen under the name the QML uses. It is declared before
        // the screen, so it is destroyed after the items bound to it.
        Screen screen({{QStringLiteral("voiceRecorder"), QVariant::fromValue<QObject *>(&recorder)}});
        QVERIFY(screen.ready());
        QQuickItem *symbol = screen.item("micSymbol");
        QVERIFY(symbol);
        QCOMPARE(symbol->property("name").toString(), QStringLiteral("mic"));

        screen.click("micButton");
        // The state changes within the click, before recording has begun; the symbol turns only
        // once it has.
        QCOMPARE(recorder.state(), VoiceRecorder::State::Requesting);
        // A press while it starts opens nothing more.
        screen.click("micButton");
        // Starting and recognising take longer than the default wait allows, so both waits get up
        // to 30 seconds. They end as soon as the condition holds.
        QVERIFY(QTest::qWaitFor([&] { return recorder.state() == VoiceRecorder::State::Recording; }, 30000));
        QCOMPARE(symbol->property("name").toString(), QStringLiteral("circle-stop"));
        // One expected word is enough here; the exact wording of the transcript is not fixed by
        // the test.
        QVERIFY(QTest::qWaitFor([&] { return recorder.transcript().contains(QStringLiteral("weather")); }, 30000));
        // The pointer rests on the button: its tip says what a press does now.
        QTRY_VERIFY(screen.evaluate("micButton", "tip.opened").toBool());
        QCOMPARE(screen.evaluate("micButton", "tip.text").toString(), QStringLiteral("Stop recording"));
        screen.shoot(QStringLiteral("dictation-recording"));
        // The input keeps the focus while the button is pressed.
        QVERIFY(screen.editor()->hasActiveFocus());

        // Pressed while recording, the same button stops it. The recorder is idle as soon as the
        // click returns.
        screen.click("micButton");
        QCOMPARE(recorder.state(), VoiceRecorder::State::Idle);
        QCOMPARE(symbol->property("name").toString(), QStringLiteral("mic"));
        // Stopping must not throw away what has been recognised so far.
        QVERIFY(recorder.transcript().contains(QStringLiteral("weather")));
    }

    void dictationThatCannotStartSaysWhy()
    {
        // The first option is the function that supplies the audio capture, and here it is left
        // empty. The press therefore ends in the error state at once, with no wait for a
        // recording.
        VoiceRecorder recorder(VoiceRecorder::Options{{}, QLocale(QLocale::German, QLocale::Germany), QString()});
        Screen screen({{QStringLiteral("voiceRecorder"), QVariant::fromValue<QObject *>(&recorder)}});
        QVERIFY(screen.ready());
        screen.click("micButton");
        QCOMPARE(recorder.state(), VoiceRecorder::State::Error);
        // The reason appears in the same line above the input that reports files which cannot be
        // attached.
        QTRY_COMPARE(screen.item("attachmentRefusal")->property("text").toString(),
                     QStringLiteral("Speech recognizer unavailable"));
        // A failed start must not leave the stop symbol behind, as nothing is being recorded.
        QCOMPARE(screen.item("micSymbol")->property("name").toString(), QStringLiteral("mic"));
    }

    void theContextChipShowsOneLineAndDropsTheContext()
    {
        Screen screen;
        QVERIFY(screen.ready());
        screen.engine.viewModel->setContext(QStringLiteral("First line of the selection\nand its second line"));
        QTRY_VERIFY(screen.item("contextChip")->isVisible());
        // The line break in the selection is shown as a space, so the text can stay on one line.
        // What is compared is the chip's text, not the stored context.
        QCOMPARE(screen.item("contextText")->property("text").toString(),
                 QStringLiteral("First line of the selection and its second line"));
        QCOMPARE(screen.item("contextText")->property("lineCount").toInt(), 1);
        screen.shoot(QStringLiteral("context-chip"));

        screen.click("dismissContext");
        // The context is dropped within the click; the chip is polled because it follows by its
        // binding.
        QVERIFY(!screen.engine.viewModel->contextText());
        QCOMPARE(screen.engine.viewModel->state(), BarState::empty());
        QTRY_VERIFY(!screen.item("contextChip")->isVisible());
        // Clicking the chip's button must not cost the input its focus, so the user can go on
        // typing.
        QVERIFY(screen.editor()->hasActiveFocus());
    }

    void theModeBadgeShowsTheWorkflowStep_data()
    {
        // Three rows name a step to be lit. Brainstorming has a badge but no steps, and normal has
        // no badge, so their "lit" is empty.
        QTest::addColumn<CommandBarViewModel::QueryMode>("mode");
        QTest::addColumn<QString>("lit");  // the step drawn in the mode's colour; empty: no steps
        QTest::addColumn<QColor>("color");
        using Mode = CommandBarViewModel::QueryMode;
        QTest::newRow("planning") << Mode::planning << QStringLiteral("Plan") << ChatPalette::orange();
        QTest::newRow("explore") << Mode::explore << QStringLiteral("Explore") << ChatPalette::cyan();
        QTest::newRow("verify") << Mode::verify << QStringLiteral("Verify") << ChatPalette::green();
        QTest::newRow("brainstorming") << Mode::brainstorming << QString() << ChatPalette::purple();
        QTest::newRow("normal") << Mode::normal << QString() << QColor();
    }
    void theModeBadgeShowsTheWorkflowStep()
    {
        QFETCH(CommandBarViewModel::QueryMode, mode);
        QFETCH(QString, lit);
        QFETCH(QColor, color);
        Screen screen;
        QVERIFY(screen.ready());
        screen.engine.viewModel->setActiveMode(mode);
        QQuickItem *badge = screen.item("modeBadge");
        // Every mode but normal shows the badge. Inside it, either the brainstorming capsule or
        // the row of steps is visible, not both.
        QCOMPARE(badge->isVisible(), mode != CommandBarViewModel::QueryMode::normal);
        QCOMPARE(screen.item("brainstormingCapsule")->isVisible(),
                 mode == CommandBarViewModel::QueryMode::brainstorming);
        QCOMPARE(screen.item("pipelineSteps")->isVisible(), !lit.isEmpty());
        // The row's name goes into the file name, as in "mode-badge-planning", so the rows do not
        // overwrite each other's pictures.
        if (badge->isVisible())
            screen.shoot(QStringLiteral("mode-badge-") + QString::fromLatin1(QTest::currentDataTag()));
        // The rest compares the single steps, which these modes do not show.
        if (lit.isEmpty())
            return;
        for (const QString &step : {QStringLiteral("Explore"), QStringLiteral("Plan"), QStringLiteral("Verify")}) {
            // The step's item is looked up first, "stepPlan" for instance, and the label inside it
            // second, since all three labels share one name.
            QQuickItem *label
                = findItem(screen.item(qPrintable(QStringLiteral("step") + step)), QLatin1String("stepLabel"));
            QVERIFY(label);
            const bool current = step == lit;
            // Compared as text with 8 bits per channel, so tiny differences in how the colours
            // were built do not count. White at an alpha of 0.25 reads "#40ffffff" on both sides.
            QCOMPARE(label->property("color").value<QColor>().name(QColor::HexArgb),
                     (current ? color : QColor::fromRgbF(1, 1, 1, 0.25)).name(QColor::HexArgb));
            // The current step also stands out by weight, not by colour alone.
            QCOMPARE(label->property("font").value<QFont>().weight(), current ? QFont::DemiBold : QFont::Normal);
        }
    }

    void aNewerVersionShowsTheUpdateNotice_data()
    {
        // The running version is given as 0.1.0 below. Only a listing above it may show the
        // notice; the same version or an older one must not.
        QTest::addColumn<QString>("newest");
        QTest::addColumn<bool>("shown");
        QTest::newRow("newer") << QStringLiteral("0.2.0") << true;
        QTest::newRow("equal") << QStringLiteral("0.1.0") << false;
        QTest::newRow("older") << QStringLiteral("0.0.9") << false;
    }
    void aNewerVersionShowsTheUpdateNotice()
    {
        QFETCH(QString, newest);
        QFETCH(bool, shown);
        FakeHttpServer feed;
        // The listing is queued before the check starts, so the server has its answer ready when
        // the request comes.
        feed.enqueue(FakeResponse::reply(200, appcastListing({newest}), "application/xml"));
        // The address is passed as a function that asks the local server for it, so the check
        // stays on this machine. The function refers to the feed, which is declared first and
        // therefore outlives the checker.
        UpdateChecker updates(QStringLiteral("0.1.0"),
                              [&feed] { return feed.url(QStringLiteral("/api/appcast.xml")).toString(); });
        Screen screen({{QStringLiteral("updates"), QVariant::fromValue<QObject *>(&updates)}});
        QVERIFY(screen.ready());
        // Before a check has run there is nothing to announce, even if a newer version is waiting
        // in the feed.
        QVERIFY(!screen.item("updateNotice")->isVisible());
        updates.checkInBackground();
        // Another check is allowed again once this one is over. Without the wait, the rows that
        // expect no notice would pass before the answer had come in.
        QTRY_VERIFY(updates.canCheckForUpdates());
        QCOMPARE(screen.item("updateNotice")->isVisible(), shown);
        if (!shown)
            return;
        QCOMPARE(screen.item("updateMessage")->property("text").toString(),
                 QStringLiteral("Velnora 0.2.0 is available."));
        // The link comes from the listing's entry for that version, so it has to contain the same
        // number as the message.
        QCOMPARE(screen.item("updateLink")->property("target").toString(),
                 QStringLiteral("https://example.org/releases/0.2.0"));
        QVERIFY(screen.item("updateLink")->isVisible());
        screen.shoot(QStringLiteral("update-notice"));

        screen.click("dismissUpdate");
        // Dismissing hides the notice at once, so there is no polling here.
        QVERIFY(!screen.item("updateNotice")->isVisible());
    }
};

// Supplies main(), which creates the application object and runs the slots of the class. The class
// is declared in a source file and not in a header, so the code moc generates for it has to be
// included after it, as the next line does.
QTEST_MAIN(TestCommandBarView)
#include "tst_commandbarview.moc"
