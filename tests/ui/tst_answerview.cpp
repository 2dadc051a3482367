/*
 * Runs the chat screen in a real window against a scripted backend and checks what a person would
 * see and do: the order of the cards, saving, copying, replying to a selection, scrolling and
 * reading aloud. Each test builds its own AnsweredScreen, which queues the reply first and then
 * loads the QML. Most tests then call answered() to ask a question and wait for the action row,
 * and after that look up items by object name and read their properties. Buttons are pressed by
 * emitting their clicked signal, and whatever takes time is awaited with a limit. The tests share
 * the system clipboard and the folder for pictures.
 */
#include "engineharness.h"
#include "fakehttpserver.h"
#include "quickitems.h"
#include "slicedincubationcontroller.h"
#include "testdata.h"
#include "uitestsetup.h"

#include <QClipboard>
#include <QCoroTask>
#include <QDateTime>
#include <QGuiApplication>
#include <QMimeData>
#include <QQmlComponent>
#include <QQmlEngine>
#include <QQuickItem>
#include <QQuickTextDocument>
#include <QQuickView>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTextDocument>
#include <QtQml/qqmlextensionplugin.h>
#include <QtTest>

#include <algorithm>

// Statically linked QML modules must be imported by name, else the linker may drop them and the
// import in the component below fails at run time.
Q_IMPORT_QML_PLUGIN(Velnora_CommandBarPlugin)
Q_IMPORT_QML_PLUGIN(Velnora_ConversationPlugin)
Q_IMPORT_QML_PLUGIN(Velnora_AnswerPlugin)
Q_IMPORT_QML_PLUGIN(Velnora_ShellPlugin)

namespace {

// The chat screen over a view model of real stores whose scripted backend answers with the
// given text; the panel's size, so that a whole answer with its cards fits. Answers are read aloud
// by `speech`, else by a speech service of the view model's own.
struct AnsweredScreen {
    explicit AnsweredScreen(const QString &answer, qint64 inputTokens = 1200, qint64 outputTokens = 300,
                            std::shared_ptr<SpeechService> speech = nullptr)
        : engine(std::move(speech))
    {
        // Queued before any question can be asked, so the backend has its reply ready when
        // answered() asks.
        engine.service->enqueue(ScriptedReply().text(answer).usage(inputTokens, outputTokens).turnComplete());
        // The engine is set up before the component is made from it, so that creation already runs
        // with these settings and with the incubation controller in place.
        prepareQmlEngine(*view.engine());
        SlicedIncubationController::install(*view.engine());
        view.resize(580, 860);
        QQmlComponent component(view.engine());
        component.setData("import Velnora.CommandBar\nCommandBarView {}", QUrl());
        // A QML error ends the whole test program with its message, as no test could go on without
        // the screen.
        if (component.isError())
            qFatal("%s", qPrintable(component.errorString()));
        // Given as initial properties, the stores are there when the bindings are first evaluated;
        // set afterwards, the bindings would first run without them.
        root.reset(qobject_cast<QQuickItem *>(component.createWithInitialProperties({
            {QStringLiteral("viewModel"), QVariant::fromValue<QObject *>(engine.viewModel.get())},
            {QStringLiteral("threadStore"), QVariant::fromValue<QObject *>(&engine.threads)},
            {QStringLiteral("knowledgeStore"), QVariant::fromValue<QObject *>(&engine.knowledge)},
        })));
        // The root is null when creation fails or gives something other than an item; answered()
        // then returns false.
        if (root) {
            // An item made from a component is drawn only once it has a visual parent in the
            // window, and that parent does not size it.
            root->setParentItem(view.contentItem());
            root->setSize(QSizeF(view.size()));
        }
        view.show();
    }

    bool answered()
    {
        // The window must be exposed before the question is asked, as an unexposed window draws no
        // frames.
        if (!root || !QTest::qWaitForWindowExposed(&view))
            return false;
        engine.ask(QStringLiteral("Where does the release stand?"));
        if (!engine.waitUntilIdle())
            return false;
        // An idle engine does not mean a finished screen: the row of actions may appear later, so
        // it is awaited by itself.
        const bool shown = QTest::qWaitFor([this] { return item("actionRow") && item("actionRow")->isVisible(); });
        return shown;
    }

    // The first of that name that is shown (the question's bubble holds hidden answer parts).
    QQuickItem *item(const char *name) const
    {
        const QList<QQuickItem *> all = items(name);
        const auto shown = std::find_if(all.begin(), all.end(), [](QQuickItem *i) { return i->isVisible(); });
        // Falls back to a hidden item so that a caller can check that something is not visible.
        // Null means that no item of that name exists at all.
        return shown != all.end() ? *shown : (all.isEmpty() ? nullptr : all.first());
    }
    QList<QQuickItem *> items(const char *name) const
    {
        QList<QQuickItem *> found;
        if (root)
            findItems(root.get(), QLatin1String(name), found);
        return found;
    }
    QQuickItem *answerView() const
    {
        return item("typedResponse");
    }
    // A child of the answer's view, by its place in the answer: its top in the view's coordinates.
    qreal top(QQuickItem *child) const
    {
        return child->mapToItem(answerView(), QPointF(0, 0)).y();
    }
    void shoot(const QString &name)
    {
        // The directory macro has to be a string literal, since the next line joins it to "/" at
        // compile time. A picture that cannot be written does not fail the test.
        QDir().mkpath(QStringLiteral(VELNORA_SHOT_DIR));
        view.grabWindow().save(QStringLiteral(VELNORA_SHOT_DIR "/") + name + QStringLiteral(".png"));
    }

    // Members are destroyed from the last to the first: the root item goes before the view that
    // shows it, and both go before the engine whose objects the QML uses.
    EngineHarness engine;
    QQuickView view;
    std::unique_ptr<QQuickItem> root;
};

// The text a selectable Markdown view shows, as a person reads it.
QString shownText(QQuickItem *edit)
{
    // Gives an empty string for an item without a text document. The item itself must not be null.
    auto *document = edit->property("textDocument").value<QQuickTextDocument *>();
    return document ? document->textDocument()->toPlainText() : QString();
}

}  // namespace

class TestAnswerView : public QObject {
    Q_OBJECT

private Q_SLOTS:
    // Qt Test runs this once before the first test, so the setup is in place before any screen is
    // made.
    void initTestCase()
    {
        prepareUiTests();
    }

    void cardsFollowTheAnswerWithoutMarkdownMarkers()
    {
        AnsweredScreen screen(QString::fromUtf8(TestData::read(QStringLiteral("answer/cards.md"))));
        QVERIFY(screen.answered());
        const QStringList order{"summaryCard", "answerText", "tableView", "quoteCard", "noteCard", "draftCard"};
        // The tops must rise strictly, so the start lies below zero: a first card at 0 still
        // passes, while two cards at the same height fail.
        qreal previous = -1;
        for (const QString &name : order) {
            QQuickItem *child = screen.item(qPrintable(name));
            QVERIFY2(child, qPrintable(name));
            QVERIFY2(screen.top(child) > previous, qPrintable(name + QStringLiteral(" is out of order")));
            previous = screen.top(child);
        }
        // The table in this answer has three columns and two rows of data.
        QCOMPARE(screen.items("tableDivider").size(), 2);
        QCOMPARE(screen.items("tableHeader").size(), 3);

        // Gathers the text of every item with these names, so that a marker left in any card or
        // table cell is found by the one search below.
        QStringList shown;
        for (const char *name : {"summaryText", "answerText", "quoteText", "noteText", "draftText", "tableCell"}) {
            for (QQuickItem *edit : screen.items(name))
                shown << shownText(edit);
        }
        const QString all = shown.join(QLatin1Char('\n'));
        QVERIFY2(all.contains(QStringLiteral("The release is ready")), qPrintable(all));
        QVERIFY(all.contains(QStringLiteral("Export csv")) || all.contains(QStringLiteral("csv")));
        // Some markers carry a neighbouring character or word, so that a lone bar or angle sign in
        // ordinary text does not count as one.
        for (const QString marker : {"**", "<summary", "</", "<note", "<draft", "| ", "---", "> The", "`"})
            QVERIFY2(!all.contains(marker), qPrintable(QStringLiteral("%1 shows in:\n%2").arg(marker, all)));
        // The draft's title is "Status update". The text property itself holds the capitals; they
        // are not just a font setting.
        QCOMPARE(screen.item("cardLabel")->property("text").toString(), QStringLiteral("STATUS UPDATE"));
        screen.shoot(QStringLiteral("answerview-cards"));
    }

    // Save appears with an active base; the note lands in its folder and the status line says where.
    void saveMakesANoteAndTheStatusLineSaysWhere()
    {
        AnsweredScreen screen(QStringLiteral("Print the flyers with `lp -n 200 flyer.pdf`."));
        QVERIFY(screen.answered());
        QVERIFY(!screen.item("saveButton")->isVisible());
        QTemporaryDir notes;
        // Gives the folder a Markdown file before it is added as a base.
        QFile plan(notes.filePath(QStringLiteral("plan.md")));
        QVERIFY(plan.open(QIODevice::WriteOnly));
        plan.write("# Plan\n");
        plan.close();
        // waitFor runs an event loop until the coroutine ends, so the folder has been added before
        // the button is checked.
        QVERIFY(QCoro::waitFor(screen.engine.knowledge.addFolder(notes.path(), QStringLiteral("Launch"))));
        QTRY_VERIFY(screen.item("saveButton")->isVisible());

        // The clock is held before the press, so the status line cannot time out while its text,
        // its opacity and the file are still being checked.
        screen.engine.clock->setHeld(true);
        // This second reply answers the request that the save makes. Its title goes into the
        // status line and its slug into the file name, after today's UTC date.
        screen.engine.service->enqueue(ScriptedReply().text(
            QStringLiteral(R"({"title": "Printing The Flyers", "slug": "printing-flyers", "body": "Run lp."})")));
        QMetaObject::invokeMethod(screen.item("saveButton"), "clicked");
        const QString name = QDateTime::currentDateTimeUtc().toString(QStringLiteral("yyyy-MM-dd"))
            + QStringLiteral("-printing-flyers.md");
        QQuickItem *status = screen.item("knowledgeStatus");
        QTRY_COMPARE_WITH_TIMEOUT(status->property("text").toString(),
                                  QStringLiteral("Saved \"Printing The Flyers\" to Launch/chats/") + name, 10000);
        // Full opacity is awaited as well, so the picture does not catch the line half faded in.
        QTRY_VERIFY(status->isVisible() && status->opacity() == 1);
        QVERIFY(QFileInfo::exists(notes.filePath(QStringLiteral("chats/") + name)));
        screen.shoot(QStringLiteral("answerview-saved-note"));

        // The clock is moved on only once something sleeps on it; that sleep is what keeps the
        // status line up.
        QTRY_COMPARE(screen.engine.clock->sleeping(), 1);
        screen.engine.clock->advance();
        QTRY_VERIFY(!status->isVisible());
    }

    void copyPutsTheAnswerOnTheClipboardAndConfirms()
    {
        AnsweredScreen screen(QStringLiteral("<summary>Short</summary>\n\nThe **full** answer."));
        QVERIFY(screen.answered());
        // Emptied first, so that text left by an earlier test cannot pass for this copy.
        QGuiApplication::clipboard()->clear();
        QQuickItem *copy = screen.item("copyButton");
        QVERIFY(copy);
        QMetaObject::invokeMethod(copy, "clicked");
        // Read without waiting: the signal runs its handler directly, so the clipboard is filled
        // when invokeMethod returns.
        const QMimeData *data = QGuiApplication::clipboard()->mimeData();
        QVERIFY(data);
        // The plain text joins the summary and the text with one blank line and drops the tags and
        // asterisks; the HTML checked below keeps the bold.
        QCOMPARE(data->text(), QStringLiteral("Short\n\nThe full answer."));
        QVERIFY(data->hasFormat(QStringLiteral("text/html")));
        QVERIFY(data->data(QStringLiteral("text/html")).contains("<strong>full</strong>"));
        QVERIFY(data->data(QStringLiteral("text/rtf")).startsWith("{\\rtf1"));

        // Looked up inside this button, because the speak button has a label of the same name.
        QQuickItem *label = findItem(copy, QLatin1String("actionLabel"));
        QCOMPARE(label->property("text").toString(), QStringLiteral("Copied"));
        // Started after the label has changed, so it measures slightly less than the whole time
        // "Copied" stands. The label must stay at least 1150 ms and be back within 5 seconds.
        QElapsedTimer shown;
        shown.start();
        QTRY_COMPARE_WITH_TIMEOUT(label->property("text").toString(), QStringLiteral("Copy"), 5000);
        QVERIFY2(shown.elapsed() >= 1150, qPrintable(QString::number(shown.elapsed())));
    }

    void draftCardCopiesItsOwnBlock()
    {
        AnsweredScreen screen(QStringLiteral("Intro.\n<reply>Thanks, **Sam**.</reply>"));
        QVERIFY(screen.answered());
        QVERIFY(screen.item("replyCard"));
        // A card without a title of its own is labelled by its kind.
        QCOMPARE(screen.item("cardLabel")->property("text").toString(), QStringLiteral("REPLY"));
        QQuickItem *copy = screen.item("cardCopyButton");
        QMetaObject::invokeMethod(copy, "clicked");
        // "Intro." stands outside the card and must not be copied with it.
        QCOMPARE(QGuiApplication::clipboard()->text(), QStringLiteral("Thanks, Sam."));
        QQuickItem *label = findItem(copy, QLatin1String("copyLabel"));
        QCOMPARE(label->property("text").toString(), QStringLiteral("Copied"));
        QTRY_COMPARE_WITH_TIMEOUT(label->property("text").toString(), QStringLiteral("Copy"), 5000);
    }

    void aSelectionOffersReplyAboveItAndReplyMakesItTheContext()
    {
        AnsweredScreen screen(QStringLiteral("<summary>Short</summary>\n\nFirst line of the answer.\n\nThe second "
                                             "paragraph holds the words to reply to."));
        QVERIFY(screen.answered());
        // Made with the first selection.
        QVERIFY(!screen.item("replyButton"));

        // Both paragraphs lie in one text item, so a selection could run across them.
        QList<QQuickItem *> texts = screen.items("answerText");
        QCOMPARE(texts.size(), 1);
        QQuickItem *text = texts.first();
        const QString shown = shownText(text);
        const int start = int(shown.indexOf(QStringLiteral("words to reply")));
        // Also catches the -1 that indexOf gives when the words are not found.
        QVERIFY(start > 0);
        // "words to reply" has 14 characters, and the end position is exclusive.
        QMetaObject::invokeMethod(text, "select", Q_ARG(int, start), Q_ARG(int, start + 14));
        QTRY_VERIFY(screen.item("replyButton"));
        QQuickItem *reply = screen.item("replyButton");
        QTRY_VERIFY(reply->isVisible() && reply->opacity() == 1);
        // Above the selection, within the answer: the selection lies in the text under the summary.
        const QRectF selection = screen.answerView()->property("selectionRect").toRectF();
        QVERIFY(selection.y() > screen.top(text));
        // The button sits 30 above the selection but never above the answer's top: a selection at
        // 50 puts it at 20, one at 20 puts it at 0.
        QCOMPARE(reply->y(), qMax(0.0, selection.y() - 30));
        QCOMPARE(reply->x(), qMax(0.0, selection.x()));
        screen.shoot(QStringLiteral("answerview-reply"));

        QMetaObject::invokeMethod(reply, "clicked");
        QCOMPARE(screen.engine.viewModel->contextText(), std::optional(QStringLiteral("words to reply")));
        QTRY_VERIFY(!reply->isVisible());
    }

    void aLongStoredAnswerKeepsItsEndInView()
    {
        QString answer = QStringLiteral("<summary>Long</summary>\n\n");
        for (int i = 0; i < 60; ++i)
            answer
                += QStringLiteral("Paragraph %1 of a long answer, with enough words to take a line or two.\n\n").arg(i);
        answer += QStringLiteral("The very last line.");
        AnsweredScreen screen(answer);
        QVERIFY(screen.answered());
        QQuickItem *list = screen.item("transcriptList");
        const auto atEnd = [list] {
            // The furthest scroll position. With an origin of 0, a content height of 2000 and a
            // list 700 high it is 1300.
            const qreal end
                = list->property("originY").toReal() + list->property("contentHeight").toReal() - list->height();
            // The content must be higher than the list, else a short answer would count as being
            // at its end without any scrolling.
            return list->property("contentHeight").toReal() > list->height()
                && std::abs(list->property("contentY").toReal() - end) <= 1;
        };
        // The answer's rows take their height after they are made; the list follows them.
        QTRY_VERIFY(atEnd());
        // Looks again after a pause, so that an end reached only in passing, before more rows
        // grow, does not count.
        QTest::qWait(300);
        QVERIFY(atEnd());
    }

    void answersMadeAheadLeaveTheRowsInViewInPlace()
    {
        // Braces are needed here: with round brackets this would declare a function. No question
        // is asked in this test, so it waits for the window itself instead of calling answered().
        AnsweredScreen screen{QString()};
        QVERIFY(screen.root && QTest::qWaitForWindowExposed(&screen.view));
        ChatThread chat = ChatThread::make();
        for (int n = 0; n < 24; ++n) {
            // Both places marked %1 take the same number, so for 3 the summary reads "Answer 3"
            // and the table's first cell is 3.
            QString answer
                = QStringLiteral("<summary>Answer %1</summary>\n\n| Run | State |\n|---|---|\n| %1 | done |\n\n")
                      .arg(n);
            for (int i = 0; i < 25; ++i)
                answer += QStringLiteral("Paragraph %1 of answer %2, with words enough for a line or two.\n\n")
                              .arg(i)
                              .arg(n);
            chat.messages.append(StoredMessage::make(StoredMessage::Role::User, QStringLiteral("Question %1").arg(n)));
            chat.messages.append(StoredMessage::make(StoredMessage::Role::Assistant, answer));
        }
        screen.engine.threads.save(chat);
        screen.engine.viewModel->switchToThread(chat.id);
        QQuickItem *list = screen.item("transcriptList");
        // Counts the rows of the model, 24 questions and 24 answers, and says nothing yet about
        // which items have been made.
        QTRY_COMPARE(list->property("count").toInt(), int(chat.messages.size()));

        // Every row is made and laid out, and the list has drawn them since.
        const auto settled = [&screen] {
            const QList<QQuickItem *> rows = screen.items("transcriptRow");
            const bool made = std::all_of(rows.begin(), rows.end(), [](QQuickItem *row) {
                const QList<QQuickItem *> children = row->childItems();
                const bool loading = std::any_of(children.begin(), children.end(), [](QQuickItem *child) {
                    // Status 2 is Loader.Loading. The loader's class is private to Qt, so it is
                    // recognised by its class name.
                    return child->inherits("QQuickLoader") && child->property("status").toInt() == 2;
                });
                // A row not made ahead only has to be done loading; one made ahead must also have
                // been laid out.
                return !loading && (!row->property("madeAhead").toBool() || row->property("laidOut").toBool());
            });
            if (!made)
                return false;
            // The spy exists before the update is asked for, so the frame it causes cannot be
            // missed. With unfinished rows the check returns early and the caller tries again.
            QSignalSpy drawn(&screen.view, &QQuickWindow::frameSwapped);
            screen.view.update();
            return drawn.wait(5000);
        };
        // A row in view, a quarter down from its top (not in the spacing between two).
        const auto rowInView = [list] {
            QQuickItem *row = nullptr;
            // itemAt expects content coordinates, hence the added contentY. The search stops at
            // half the height, so the point it finds is still in the list after a step of up to
            // half a screen.
            for (qreal y = list->height() / 4; !row && y < list->height() / 2; y += 3)
                QMetaObject::invokeMethod(list, "itemAt", Q_RETURN_ARG(QQuickItem *, row), Q_ARG(qreal, 40.0),
                                          Q_ARG(qreal, list->property("contentY").toReal() + y));
            return row;
        };
        // Opened at its end; then as a wheel would, the list stops following the end.
        const auto atEnd = [list] {
            const qreal end
                = list->property("originY").toReal() + list->property("contentHeight").toReal() - list->height();
            return std::abs(list->property("contentY").toReal() - end) <= 1;
        };
        QQuickItem *scrollView = screen.item("chatScrollView");
        const auto scrollPending = [scrollView] {
            // A running timer directly under the scroll view counts as a scroll still to come.
            const QList<QObject *> timers = scrollView->findChildren<QObject *>(Qt::FindDirectChildrenOnly);
            return std::any_of(timers.begin(), timers.end(), [](QObject *timer) {
                return timer->inherits("QQmlTimer") && timer->property("running").toBool();
            });
        };
        QTRY_VERIFY_WITH_TIMEOUT(!scrollPending() && settled() && atEnd(), 20000);
        scrollView->setProperty("followsEnd", false);

        // Upwards half a screen at a time: a row in view moves down with the step and no further
        // while the answers above it are made and take their height.
        while (list->property("contentY").toReal() > list->property("originY").toReal() + 1) {
            // The list may delete a row while others are made, so the pointer is guarded and
            // checked again after the wait.
            QPointer<QQuickItem> row = rowInView();
            QVERIFY(row);
            // The last step is cut to what is left: in a list 800 high a step is 400, but only 150
            // when the start is 150 away.
            const qreal step = std::min(list->height() / 2,
                                        list->property("contentY").toReal() - list->property("originY").toReal());
            // Lowering contentY moves the rows down by as much, so a row at 200 should stand at
            // 600 after a step of 400.
            const qreal expected = row->mapToScene(QPointF()).y() + step;
            list->setProperty("contentY", list->property("contentY").toReal() - step);
            QTRY_VERIFY_WITH_TIMEOUT(settled(), 20000);
            QVERIFY(row);
            // Where the first row comes in, the list fits its rows to its start instead.
            const QList<QQuickItem *> rows = screen.items("transcriptRow");
            if (std::any_of(rows.begin(), rows.end(), [](QQuickItem *r) { return r->property("index").toInt() == 0; }))
                break;
            QVERIFY2(
                std::abs(row->mapToScene(QPointF()).y() - expected) <= 1,
                qPrintable(QStringLiteral("at %1 instead of %2").arg(row->mapToScene(QPointF()).y()).arg(expected)));
        }
        // Every answer on the way was made whole.
        for (QQuickItem *answer : screen.items("typedResponse"))
            QVERIFY(answer->height() > 0);
    }

    void usageIsPricedByTheAnswersOwnModel()
    {
        // The scripted backend's model has no price: its answer shows its tokens.
        AnsweredScreen screen(QStringLiteral("Fine."), 400, 450);
        QVERIFY(screen.answered());
        // The count is the sum of both directions, 400 in and 450 out.
        QCOMPARE(screen.item("usageText")->property("text").toString(), QStringLiteral("850 tok"));
    }

    void speakReadsTheAnswerAloudAndAPressDuringTheRequestStopsIt()
    {
        const QByteArray mp3 = TestData::read(QStringLiteral("speech/answer.mp3"));
        FakeHttpServer endpoint;
        // The first reply holds its sound back until release(), which keeps the request open long
        // enough to be stopped. The second is sent whole and can be played to its end.
        endpoint.enqueue(FakeResponse::stream({}, 0, "audio/mpeg").thenHeld(mp3));
        endpoint.enqueue(FakeResponse::reply(200, mp3, "audio/mpeg"));
        // The button's states are looked at here, not the sound: the test's machine may offer
        // no sound output, where the player plays into nothing.
        auto speech = std::make_shared<SpeechService>(
            SpeechService::Options{endpoint.baseUrl(), 60000, {}, 120000, [] { return true; }});
        // The test keeps its own share of the service, to compare the service's state with what
        // the button shows.
        AnsweredScreen screen(QStringLiteral("The capital of France is Paris."), 1200, 300, speech);
        screen.engine.settings.setOpenAIApiKey(QStringLiteral("sk-test"));
        QVERIFY(screen.answered());
        QQuickItem *speak = screen.item("speakButton");
        QVERIFY(speak && speak->isVisible());
        QQuickItem *label = findItem(speak, QLatin1String("actionLabel"));
        QCOMPARE(label->property("text").toString(), QStringLiteral("Speak"));

        // While the request is under way the button already offers to stop.
        QMetaObject::invokeMethod(speak, "clicked");
        // Checked without running the event loop: the press itself has to switch the state, before
        // any network traffic.
        QVERIFY(speech->isSpeaking());
        QCOMPARE(label->property("text").toString(), QStringLiteral("Stop"));
        QVERIFY(speak->property("pulsing").toBool());
        screen.shoot(QStringLiteral("answer-speaking"));
        // The request must have reached the server before the stop, or there would be no
        // connection for the server to see closed.
        QVERIFY(QTest::qWaitFor([&] { return endpoint.requests().size() == 1; }, 10000));
        QMetaObject::invokeMethod(speak, "clicked");
        QVERIFY(!speech->isSpeaking());
        QCOMPARE(label->property("text").toString(), QStringLiteral("Speak"));
        // Stopping has to drop the connection as well, not just turn the label back.
        QVERIFY(QTest::qWaitFor([&] { return endpoint.clientClosedCount() == 1; }, 10000));
        endpoint.release();

        // Read to its end, the button comes back by itself.
        QMetaObject::invokeMethod(speak, "clicked");
        // The label says "Stop" during the request too, so the test waits for the voice itself
        // before it looks.
        QVERIFY(QTest::qWaitFor([&] { return speech->reading() == SpeechService::Reading::CloudVoice; }, 30000));
        QCOMPARE(label->property("text").toString(), QStringLiteral("Stop"));
        QTRY_COMPARE_WITH_TIMEOUT(label->property("text").toString(), QStringLiteral("Speak"), 30000);
        // One request for each press that started a reading; the stopped one was not sent again.
        QCOMPARE(endpoint.requests().size(), 2);
    }
};

// Unlike the guiless main, this one makes a GUI application, which the windows and the clipboard
// need.
QTEST_MAIN(TestAnswerView)
#include "tst_answerview.moc"
