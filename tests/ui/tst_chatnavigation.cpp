/*
 * Drives the chat window with real mouse and key events and checks the header title and its
 * renaming, the toolbar, the chat picker, the sidebar and the keyboard switcher. Each test builds
 * its own ChatScreen, stores chats through the screen's engine, acts on items found by object
 * name, and then compares both the visible texts and the engine's state. The tests share one
 * folder of stored chats, which init() empties before each of them. Effects that come through the
 * event loop are awaited with the QTRY macros; a plain QCOMPARE or QVERIFY after an action demands
 * that the effect is already there.
 */
#include "apppaths.h"
#include "chatscreen.h"
#include "chatswitchermodel.h"
#include "storagequeue.h"

#include <QQuickWindow>
#include <QSignalSpy>
#include <QtQml/qqmlextensionplugin.h>
#include <QtTest>

// QML plugins that are linked statically must be named here, or their modules cannot be imported
// when the screen loads.
Q_IMPORT_QML_PLUGIN(Velnora_CommandBarPlugin)
Q_IMPORT_QML_PLUGIN(Velnora_ConversationPlugin)
Q_IMPORT_QML_PLUGIN(Velnora_AnswerPlugin)
Q_IMPORT_QML_PLUGIN(Velnora_ShellPlugin)

namespace {

// A stored chat with one question and its answer, changed `minutesAgo` minutes ago.
ChatThread storeChat(ChatScreen &screen, const QString &title, int minutesAgo, const QString &answer = {})
{
    ChatThread thread = ChatThread::make();
    thread.title = title;
    // The age decides the chat's place in the lists, which show the most recently changed first;
    // tests give different ages to get a fixed order.
    thread.updatedAt = QDateTime::currentDateTimeUtc().addSecs(-60 * minutesAgo);
    thread.createdAt = thread.updatedAt.addSecs(-60);
    thread.messages.append(StoredMessage::make(StoredMessage::Role::User, QStringLiteral("About ") + title));
    thread.messages.append(
        StoredMessage::make(StoredMessage::Role::Assistant, answer.isEmpty() ? QStringLiteral("Noted.") : answer));
    // Saved through the engine's own store and not as a bare file, so its index lists the chat at
    // once.
    screen.engine.threads.save(thread);
    return thread;
}

// Opens a stored chat and waits until it is the open one.
bool open(ChatScreen &screen, const ChatThread &chat)
{
    screen.engine.viewModel->switchToThread(chat.id);
    // The switch does not take effect within the call, so this runs the event loop until it has.
    // It gives false on a timeout, which is why callers wrap it in QVERIFY.
    return QTest::qWaitFor([&] { return screen.engine.activeChatId() == chat.id; });
}

QPoint centre(const QQuickItem *item)
{
    // Mouse events take window coordinates, which for an item in the window's scene are its scene
    // coordinates.
    return item->mapToScene(QPointF(item->width() / 2, item->height() / 2)).toPoint();
}

void click(QWindow *window, const QQuickItem *item, Qt::MouseButton button = Qt::LeftButton)
{
    // The event goes to whatever lies at that point, so the item must be laid out, visible and
    // uncovered before the call.
    QTest::mouseClick(window, button, {}, centre(item));
}

QList<QQuickItem *> itemsIn(QQuickItem *from, const char *name)
{
    QList<QQuickItem *> found;
    findItems(from, QLatin1String(name), found);
    // Pooled or leaving delegates stay in the tree for a while; only the visible ones count.
    found.removeIf([](QQuickItem *item) { return !item->isVisible() || item->height() <= 0; });
    return found;
}

QStringList texts(QQuickItem *from, const char *name)
{
    // The texts come in the order in which the items are found in the tree; the tests compare this
    // with the order on screen.
    QStringList list;
    for (QQuickItem *item : itemsIn(from, name))
        list << item->property("text").toString();
    return list;
}

// The row whose title item reads `title`; delegates made anew sit anywhere in the tree.
QQuickItem *rowTitled(QQuickItem *from, const char *rowName, const char *titleName, const QString &title)
{
    // Ends the test program when no row matches, so callers can use the result without a null
    // check. Every visible row must contain an item named `titleName`, as its text is read
    // unchecked.
    for (QQuickItem *row : itemsIn(from, rowName)) {
        if (findItem(row, QLatin1String(titleName))->property("text").toString() == title)
            return row;
    }
    qFatal("no row titled %s", qPrintable(title));
}

QQuickWindow *popup(const ChatScreen &screen, const char *name)
{
    // The picker is a window of its own below the root object, so it is looked up as a child
    // object and not as an item of the main view.
    return screen.root->findChild<QQuickWindow *>(QLatin1String(name));
}

}  // namespace

class TestChatNavigation : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void initTestCase()
    {
        prepareUiTests();
    }

    // Each test starts without stored chats.
    void init()
    {
        // Saves still queued by the test before must reach the disk first; one written after the
        // removal would bring its chat back into this test.
        QVERIFY(storageQueue().drain());
        QDir threads(AppPaths::threads());
        for (const QString &file : threads.entryList({QStringLiteral("*.json")}, QDir::Files))
            QVERIFY(threads.remove(file));
    }

    void theTitleFollowsTheOpenChat_data()
    {
        QTest::addColumn<QString>("title");  // of a stored chat; none: a new chat, or no chat when not `open`
        QTest::addColumn<bool>("open");
        QTest::addColumn<QString>("shown");
        QTest::addColumn<QString>("renameStartsWith");
        QTest::newRow("no chat") << QString() << false << "New AI chat"
                                 << "";
        QTest::newRow("a new chat") << QString() << true << "New AI chat"
                                    << "";
        QTest::newRow("its own title") << "Budget review" << true << "Budget review"
                                       << "Budget review";
    }

    void theTitleFollowsTheOpenChat()
    {
        QFETCH(QString, title);
        // This local hides the helper of the same name, which is therefore called as `::open`
        // below.
        QFETCH(bool, open);
        QFETCH(QString, shown);
        QFETCH(QString, renameStartsWith);
        ChatScreen screen;
        QVERIFY(screen.ready());
        // A null title stands for "no stored chat"; together with `open` it tells a new chat from
        // no chat at all.
        if (open && title.isNull())
            screen.engine.viewModel->startNewChat(false);  // titled "New Chat" until its first question
        else if (open)
            QVERIFY(::open(screen, storeChat(screen, title, 1)));
        QTRY_COMPARE(screen.item("chatTitle")->property("text").toString(), shown);
        QVERIFY(!screen.item("temporaryBanner")->isVisible());

        // A double click on the title starts renaming; a single click opens the picker instead.
        QTest::mouseDClick(&screen.view, Qt::LeftButton, {}, centre(screen.item("chatTitleButton")));
        QQuickItem *field = screen.item("chatTitleField");
        // Nothing to rename without a chat.
        QTRY_COMPARE(field->isVisible(), open);
        if (!open)
            return;
        // For a new chat the field starts empty: the "New AI chat" in the header is a placeholder
        // and not a title to edit.
        QCOMPARE(field->property("text").toString(), renameStartsWith);
        QVERIFY(field->hasActiveFocus());
    }

    void renamingKeepsATrimmedNewTitleOnly_data()
    {
        QTest::addColumn<QString>("typed");
        QTest::addColumn<int>("key");
        QTest::addColumn<QString>("stored");
        QTest::newRow("Return keeps it trimmed") << "  Q3 plan  " << int(Qt::Key_Return) << "Q3 plan";
        QTest::newRow("Escape keeps the old one") << "Q3 plan" << int(Qt::Key_Escape) << "Budget review";
        // Trimming leaves nothing of the three blanks, and an empty title is not stored.
        QTest::newRow("blanks keep the old one") << "   " << int(Qt::Key_Return) << "Budget review";
    }

    void renamingKeepsATrimmedNewTitleOnly()
    {
        QFETCH(QString, typed);
        QFETCH(int, key);
        QFETCH(QString, stored);
        ChatScreen screen;
        QVERIFY(screen.ready());
        const ChatThread chat = storeChat(screen, QStringLiteral("Budget review"), 1);
        QVERIFY(open(screen, chat));
        QTest::mouseDClick(&screen.view, Qt::LeftButton, {}, centre(screen.item("chatTitleButton")));
        QQuickItem *field = screen.item("chatTitleField");
        QTRY_VERIFY(field->hasActiveFocus());
        // Selects the old title, so that the typed text replaces it and is not added to it.
        QTest::keyClick(&screen.view, Qt::Key_A, Qt::ControlModifier);
        typeText(&screen.view, typed);
        QTest::keyClick(&screen.view, Qt::Key(key));

        QTRY_VERIFY(!field->isVisible());
        // init() left no other chat, so the first index entry is the renamed one.
        QCOMPARE(screen.engine.threads.index().constFirst().title, stored);
        QTRY_COMPARE(screen.item("chatTitle")->property("text").toString(), stored);
        // The input has the keyboard again.
        QTRY_VERIFY(screen.editor()->hasActiveFocus());
    }

    // The toolbar's buttons, and the temporary chat's banner.
    void theToolbarActs()
    {
        ChatScreen screen;
        QVERIFY(screen.ready());
        CommandBarViewModel &model = *screen.engine.viewModel;
        // The signals are looked up by name at run time, so the root's C++ type need not declare
        // them. Each spy counts from here on, and the sizes below are totals.
        QSignalSpy settings(screen.root.get(), SIGNAL(settingsRequested()));
        QSignalSpy close(screen.root.get(), SIGNAL(closeRequested()));

        click(&screen.view, screen.item("pinButton"));
        QVERIFY(model.isPinned());
        QCOMPARE(screen.item("pinButton")->property("help").toString(), QStringLiteral("Unpin (allow auto-close)"));
        click(&screen.view, screen.item("sidebarButton"));
        QVERIFY(model.showThreads());
        click(&screen.view, screen.item("settingsButton"));
        QCOMPARE(settings.size(), 1);
        // The shortcut must raise the same signal as the button, which takes the count from 1 to
        // 2.
        QTest::keyClick(&screen.view, Qt::Key_Comma, Qt::ControlModifier);
        QCOMPARE(settings.size(), 2);
        click(&screen.view, screen.item("closeButton"));
        QCOMPARE(close.size(), 1);

        // No chat, then a temporary one, then a saved one again.
        QQuickItem *temporary = screen.item("temporaryChatButton");
        QCOMPARE(temporary->property("help").toString(), QStringLiteral("New temporary chat (Ctrl+Shift+N)"));
        click(&screen.view, temporary);
        // The chat is there as soon as the click returns; the banner follows through bindings and
        // is awaited.
        QVERIFY(screen.engine.threads.activeThread()->isTemporary);
        QTRY_VERIFY(screen.item("temporaryBanner")->isVisible());
        QVERIFY(temporary->property("isActive").toBool());
        QCOMPARE(temporary->property("help").toString(), QStringLiteral("Exit temporary chat (Ctrl+Shift+N)"));
        // The same shortcut also leaves the temporary chat, and a chat that will be kept takes its
        // place.
        QTest::keyClick(&screen.view, Qt::Key_N, Qt::ControlModifier | Qt::ShiftModifier);
        QVERIFY(!screen.engine.threads.activeThread()->isTemporary);
        QTRY_VERIFY(!screen.item("temporaryBanner")->isVisible());
        screen.shoot(QStringLiteral("chat-header"));
    }

    void thePickerListsTheRecentChats()
    {
        ChatScreen screen;
        QVERIFY(screen.ready());
        QList<ChatThread> chats;
        // Sixteen chats, ten minutes apart with Chat 0 the newest, are one more than the picker
        // shows: Chat 15 must be left out.
        for (int i = 0; i < 16; ++i)
            chats << storeChat(screen, QStringLiteral("Chat %1").arg(i), i * 10);
        // The third chat is opened so that exactly row 2 must be marked as active.
        QVERIFY(open(screen, chats.at(2)));

        QTest::mouseClick(&screen.view, Qt::LeftButton, {}, centre(screen.item("chatTitleButton")));
        QQuickWindow *picker = popup(screen, "threadPicker");
        QTRY_VERIFY(picker->isVisible());
        QQuickItem *content = picker->contentItem();
        QTRY_COMPARE(itemsIn(content, "pickerRow").size(), 15);
        QStringList expected;
        for (int i = 0; i < 15; ++i)
            expected << QStringLiteral("Chat %1").arg(i);
        QCOMPARE(texts(content, "pickerRowTitle"), expected);
        QList<QQuickItem *> rows = itemsIn(content, "pickerRow");
        for (int i = 0; i < rows.size(); ++i)
            QCOMPARE(rows.at(i)->property("active").toBool(), i == 2);
        // The picker has its own window, so it is grabbed directly. The directory is a string
        // literal from the build, joined to the file name at compile time.
        QVERIFY(picker->grabWindow().save(QStringLiteral(VELNORA_SHOT_DIR "/chat-picker.png")));

        // Deleting leaves the picker open; the chat goes at once.
        QQuickItem *trash = findItem(rows.at(5), QLatin1String("pickerRowDelete"));
        // The delete control shows only while the pointer is over its row, so the hover has to
        // come before the click.
        QTest::mouseMove(picker, centre(rows.at(5)));
        QTRY_VERIFY(trash->isVisible());
        click(picker, trash);
        // With Chat 5 gone, Chat 6 moves up into place 5. `value()` gives an empty string while
        // the list is shorter, so the retry can go on instead of asserting.
        QTRY_COMPARE(texts(content, "pickerRowTitle").value(5), QStringLiteral("Chat 6"));
        QCOMPARE(screen.engine.threads.index().size(), 15);
        QVERIFY(picker->isVisible());

        // Choosing a chat closes the picker first; the chat changes on the next turn.
        click(picker, rowTitled(content, "pickerRow", "pickerRowTitle", QStringLiteral("Chat 4")));
        QVERIFY(!picker->isVisible());
        // Compared without a retry on purpose: no events may run between the click and this line,
        // or the switch would already have happened.
        QCOMPARE(screen.engine.activeChatId(), chats.at(2).id);
        QTRY_COMPARE(screen.engine.activeChatId(), chats.at(4).id);
    }

    void anEmptyPickerSaysSo()
    {
        ChatScreen screen;
        QVERIFY(screen.ready());
        QTest::mouseClick(&screen.view, Qt::LeftButton, {}, centre(screen.item("chatTitleButton")));
        QQuickWindow *picker = popup(screen, "threadPicker");
        QTRY_VERIFY(picker->isVisible());
        // The note and the list exclude each other; both are checked, so that an empty list is not
        // left showing beside the note.
        QVERIFY(findItem(picker->contentItem(), QLatin1String("pickerEmpty"))->isVisible());
        QVERIFY(!findItem(picker->contentItem(), QLatin1String("pickerList"))->isVisible());
        // A new temporary chat from the picker.
        click(picker, findItem(picker->contentItem(), QLatin1String("pickerNewTemporaryChat")));
        // There is no active chat at first, so the pointer is tested before it is read, on every
        // retry.
        QTRY_VERIFY(screen.engine.threads.activeThread() && screen.engine.threads.activeThread()->isTemporary);
    }

    void theSidebarListsRenamesAndDeletes()
    {
        // One screen serves the whole sequence: open, rename, cancel a rename, delete. The later
        // steps depend on the titles and the open chat that the earlier ones leave behind.
        ChatScreen screen;
        QVERIFY(screen.ready());
        const ChatThread first = storeChat(screen, QStringLiteral("Travel plans"), 1);
        const ChatThread second = storeChat(screen, QStringLiteral("Garden"), 5);
        const ChatThread third = storeChat(screen, QStringLiteral("Invoices"), 9);
        screen.engine.viewModel->setShowThreads(true);
        QQuickItem *slot = screen.item("sidebarSlot");
        // The ages of 1, 5 and 9 minutes fix the order, so rows 0, 1 and 2 are `first`, `second`
        // and `third` below.
        QTRY_COMPARE(texts(slot, "sidebarRowTitle"), (QStringList{"Travel plans", "Garden", "Invoices"}));

        // The highlight follows the open chat, however it was opened.
        QList<QQuickItem *> rows = itemsIn(slot, "sidebarRow");
        QTest::mouseClick(&screen.view, Qt::LeftButton, {}, centre(rows.at(1)));
        QTRY_COMPARE(screen.engine.activeChatId(), second.id);
        QTRY_VERIFY(rows.at(1)->property("active").toBool());
        // Opened through the view model this time and not by a click, so the highlight has to come
        // from the engine's active chat.
        QVERIFY(open(screen, third));
        QTRY_VERIFY(rows.at(2)->property("active").toBool());
        QVERIFY(!rows.at(1)->property("active").toBool());

        // A double click renames in place and opens nothing.
        QTest::mouseDClick(&screen.view, Qt::LeftButton, {}, centre(rows.at(0)));
        QQuickItem *field = findItem(rows.at(0), QLatin1String("sidebarRowField"));
        QTRY_VERIFY(field->hasActiveFocus());
        QTest::keyClick(&screen.view, Qt::Key_A, Qt::ControlModifier);
        typeText(&screen.view, QStringLiteral("Trip to Rome"));
        QTest::keyClick(&screen.view, Qt::Key_Return);
        QTRY_COMPARE(texts(slot, "sidebarRowTitle").value(0), QStringLiteral("Trip to Rome"));
        // `third` was open before the double click on row 0 and must still be, so neither of the
        // two clicks opened the renamed chat.
        QCOMPARE(screen.engine.activeChatId(), third.id);

        QTest::mouseDClick(&screen.view, Qt::LeftButton, {}, centre(rows.at(1)));
        field = findItem(rows.at(1), QLatin1String("sidebarRowField"));
        QTRY_VERIFY(field->hasActiveFocus());
        // Typed only to be thrown away: Escape must bring back "Garden".
        typeText(&screen.view, QStringLiteral("Weeds"));
        // No delete control on a row being renamed, even under the pointer.
        QTRY_VERIFY(!findItem(rows.at(1), QLatin1String("sidebarRowDelete"))->isVisible());
        screen.shoot(QStringLiteral("chat-sidebar-rename"));
        QTest::keyClick(&screen.view, Qt::Key_Escape);
        QTRY_VERIFY(!field->isVisible());
        QCOMPARE(texts(slot, "sidebarRowTitle").value(1), QStringLiteral("Garden"));

        // Deleting the open chat leaves no row highlighted.
        QTest::mouseMove(&screen.view, centre(rows.at(2)));
        QQuickItem *trash = findItem(rows.at(2), QLatin1String("sidebarRowDelete"));
        QTRY_VERIFY(trash->isVisible());
        click(&screen.view, trash);
        QTRY_COMPARE(texts(slot, "sidebarRowTitle"), (QStringList{"Trip to Rome", "Garden"}));
        // Deleting the open chat selects no other in its place, so the header falls back to its
        // placeholder as well.
        QVERIFY(!screen.engine.threads.activeThread());
        for (QQuickItem *row : itemsIn(slot, "sidebarRow"))
            QVERIFY(!row->property("active").toBool());
        QCOMPARE(screen.item("chatTitle")->property("text").toString(), QStringLiteral("New AI chat"));
        Q_UNUSED(first);
    }

    void theSwitcherFindsChatsFromTheKeyboard()
    {
        ChatScreen screen;
        QVERIFY(screen.ready());
        QList<ChatThread> chats;
        for (int i = 0; i < 55; ++i) {
            // Chats 3, 13, 23, 33, 43 and 53 get the word "budget" in their answers; the titles
            // never contain it.
            const QString answer = i % 10 == 3 ? QStringLiteral("The budget for quarter %1 is tight.").arg(i)
                                               : QStringLiteral("Nothing to report.");
            chats << storeChat(screen, QStringLiteral("Chat %1").arg(i), i, answer);
        }
        // The search reads the chats' files, and a chat whose file is not written yet would be
        // found by its title only.
        QVERIFY(storageQueue().drain());
        CommandBarViewModel &model = *screen.engine.viewModel;
        model.setShowSwitcher(true);
        QQuickItem *query = nullptr;
        // The item may not exist until the switcher is shown, so each retry looks it up again and
        // tests for null before asking for the focus.
        QTRY_VERIFY((query = screen.item("switcherQuery")) && query->hasActiveFocus());
        QQuickItem *list = screen.item("switcherList");

        // The 50 newest, the first nine with their Ctrl+digit.
        QTRY_COMPARE(list->property("count").toInt(), 50);
        QCOMPARE(texts(list, "switcherRowTitle").value(0), QStringLiteral("Chat 0"));
        // The rows beyond the first few come once the list has grown to its height.
        QTRY_COMPARE(
            texts(list, "switcherRowHint").mid(0, 9),
            (QStringList{"Ctrl+1", "Ctrl+2", "Ctrl+3", "Ctrl+4", "Ctrl+5", "Ctrl+6", "Ctrl+7", "Ctrl+8", "Ctrl+9"}));

        // Typing filters, with snippets and no hints.
        typeText(&screen.view, QStringLiteral("budget"));
        // All six matches are listed, Chat 53 among them, although it was not one of the 50 newest
        // shown before: the query runs over the whole index.
        QTRY_COMPARE(list->property("count").toInt(), 6);
        // Place 1 is Chat 13, the second newest match. Its snippet joins question and answer with
        // a blank.
        QCOMPARE(texts(list, "switcherRowSnippet").value(1),
                 QStringLiteral("About Chat 13 The budget for quarter 13 is tight."));
        QVERIFY(texts(list, "switcherRowHint").isEmpty());
        screen.shoot(QStringLiteral("chat-switcher"));

        // The arrows stop at both ends; Return opens the highlighted chat and closes the switcher.
        QTest::keyClick(&screen.view, Qt::Key_Up);
        ChatSwitcherModel *results = list->property("model").value<ChatSwitcherModel *>();
        // Up on the first row stays there and does not wrap round to the last.
        QCOMPARE(results->selected(), 0);
        // Eight steps down over six rows must end on row 5. The one step up below then selects row
        // 4, and counting 3, 13, 23, 33, 43 makes that Chat 43.
        for (int i = 0; i < 8; ++i)
            QTest::keyClick(&screen.view, Qt::Key_Down);
        QCOMPARE(results->selected(), 5);
        QTest::keyClick(&screen.view, Qt::Key_Up);
        QTest::keyClick(&screen.view, Qt::Key_Return);
        // The switcher is closed once the key is handled; the chat itself changes later and is
        // awaited.
        QVERIFY(!model.showSwitcher());
        QTRY_COMPARE(screen.engine.activeChatId(), chats.at(43).id);

        // Escape and a click on the backdrop close it; nothing typed is kept.
        model.setShowSwitcher(true);
        // Looked up anew, because the item from the first showing may be gone.
        QTRY_VERIFY((query = screen.item("switcherQuery")) && query->hasActiveFocus());
        QCOMPARE(query->property("text").toString(), QString());
        QTest::keyClick(&screen.view, Qt::Key_Escape);
        QVERIFY(!model.showSwitcher());
        QTRY_VERIFY(screen.editor()->hasActiveFocus());
        model.setShowSwitcher(true);
        QTRY_VERIFY(screen.item("switcherBackdrop"));
        // The point has to hit the backdrop outside the switcher's panel, so a change to the
        // view's size or the panel's layout may call for another one.
        QTest::mouseClick(&screen.view, Qt::LeftButton, {}, QPoint(290, 500));
        QVERIFY(!model.showSwitcher());
    }

    void theSwitcherSaysWhenNothingMatches()
    {
        ChatScreen screen;
        QVERIFY(screen.ready());
        CommandBarViewModel &model = *screen.engine.viewModel;
        model.setShowSwitcher(true);
        QQuickItem *empty = nullptr;
        QTRY_VERIFY((empty = screen.item("switcherEmpty")) && empty->isVisible());
        QCOMPARE(empty->property("text").toString(), QStringLiteral("No chats yet"));
        // With no row to open, Return does nothing and leaves the switcher showing.
        QTest::keyClick(&screen.view, Qt::Key_Return);
        QVERIFY(model.showSwitcher());
        model.setShowSwitcher(false);

        // Stored while the switcher is closed. With one chat present, the empty list below is due
        // to the query, which has a text of its own.
        storeChat(screen, QStringLiteral("Garden"), 1);
        model.setShowSwitcher(true);
        QTRY_VERIFY(screen.item("switcherQuery") && screen.item("switcherQuery")->hasActiveFocus());
        typeText(&screen.view, QStringLiteral("zzz"));
        QTRY_COMPARE(screen.item("switcherEmpty")->property("text").toString(), QStringLiteral("No chat matches"));
        QTRY_VERIFY(screen.item("switcherEmpty")->isVisible());
    }
};

// These tests show windows and need a GUI application object, unlike the ones that use the guiless
// main.
QTEST_MAIN(TestChatNavigation)
#include "tst_chatnavigation.moc"
