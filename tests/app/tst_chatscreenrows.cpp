/*
 * Runs the panel's chat screen without an AppDelegate: the test builds the stores and the
 * controller itself and gives the controller a factory whose services talk to a loopback server.
 * Each test puts data into the stores first, opens the panel, then finds QML items by object name
 * and clicks or types at their place in the window. Results are read back both from the items and
 * from the stores. The slots share one controller, one set of stores and one list of recorded
 * requests, so request counts add up from the start and cleanup hides the panel between tests.
 */
#include "bundledfont.h"
#include "commandbarviewmodel.h"
#include "fakehttpserver.h"
#include "floatingpanel.h"
#include "floatingpanelcontroller.h"
#include "notequestions.h"
#include "offlinedefaults.h"
#include "onboardingviewmodel.h"
#include "openaicompatibleservice.h"
#include "panelstores.h"
#include "quickitems.h"
#include "searchindex.h"
#include "userdefaults.h"

#include <QDir>
#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QQuickItem>
#include <QTemporaryDir>
#include <QTest>

#include <algorithm>
#include <memory>

namespace {

// A streamed chat-completions reply that says `text`.
FakeResponse replySaying(const QString &text)
{
    // The text sits at choices[0].delta.content, where a chat-completions client looks for
    // streamed pieces. A second event carries the finish reason and [DONE] ends the stream; the
    // blank line after each event is what separates server-sent events.
    const QJsonObject chunk{
        {QStringLiteral("choices"),
         QJsonArray{QJsonObject{{QStringLiteral("delta"), QJsonObject{{QStringLiteral("content"), text}}}}}}};
    return FakeResponse::stream({"data: " + QJsonDocument(chunk).toJson(QJsonDocument::Compact) + "\n\n",
                                 "data: {\"choices\":[{\"delta\":{},\"finish_reason\":\"stop\"}]}\n\n",
                                 "data: [DONE]\n\n"});
}

// The optional last field stays empty, as these tests have no use for it.
ToolCall toolCall(const QString &id, const QString &name, const AnyCodable::Object &input)
{
    return ToolCall{id, name, input, std::nullopt};
}

}  // namespace

// The chat screen of the panel over real stores in the test's own home, its model a chat-
// completions server on loopback, on a private desktop with openbox and a compositor: the empty
// chat, a stored chat's tool rows and the to-do panel, as a person sees them.
class TestChatScreenRows : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void initTestCase()
    {
        QCOMPARE(QGuiApplication::platformName(), QStringLiteral("xcb"));
        QDir().mkpath(QStringLiteral(VELNORA_SHOT_DIR));
        // No AppDelegate runs here, so the test registers the font itself, before the panel's QML
        // is loaded.
        registerBundledFont();
        m_defaults = &UserDefaults::standard();
        // Set before the controller is made, so that the panel opens on the chat and not on the
        // onboarding.
        m_defaults->setBoolean(OnboardingViewModel::completedKey, true);
        keepOffline(*m_defaults);
        m_stores = std::make_unique<PanelStores>(*m_defaults);
        m_stores->settings.setSelectedBackend(AIBackend::openai);
        m_stores->settings.setOpenAIApiKey(QStringLiteral("sk-test"));
        CommandBarServices services;
        const QString base = m_server.baseUrl();
        // The address is captured by value because the factory is called long after this function
        // and its local variables are gone.
        services.makeService = [base]() -> AIServicePtr {
            return std::make_shared<OpenAICompatibleService>(QStringLiteral("sk-test"), base,
                                                             QStringLiteral("gpt-test"), QStringLiteral("gpt-test"));
        };
        m_controller = std::make_unique<FloatingPanelController>(m_stores->stores(), *m_defaults, std::move(services));
        QVERIFY(m_controller->panel().rootObject());
    }

    void cleanupTestCase()
    {
        // The controller works on stores owned by m_stores, so it is destroyed first.
        m_controller.reset();
    }

    void cleanup()
    {
        // This runs after a failed test too, perhaps while the panel is still on its way to the
        // screen. Waiting until it is exposed keeps the hide from overtaking the show.
        if (panel().isVisible())
            QVERIFY(QTest::qWaitForWindowExposed(&panel(), 15000));
        m_controller->hide();
        QTRY_VERIFY(!panel().isVisible());
    }

    // A base of notes is active: the greeting names it, the model writes the starter questions
    // once, and six of the eight chats are listed with how long ago they changed.
    void theEmptyChatGreetsWithQuestionsAndRecentChats()
    {
        write(QStringLiteral("launch.md"),
              QStringLiteral("The Orbit launch moves to March 14 after the review with Dana.\n").repeated(8));
        const QUuid work = QUuid::createUuid();
        // The base's folder is the temporary one that holds launch.md. Its sources are indexed
        // here directly, so the note can be found before the panel asks for questions.
        m_stores->knowledge.setBases({KnowledgeBase{work, QStringLiteral("Work"), m_notes.path(), 1}});
        for (const SearchIndex::Source &source : m_stores->knowledge.searchSources())
            SearchIndex::shared().index(source);
        const QDateTime now = QDateTime::currentDateTimeUtc();
        const QStringList titles{QStringLiteral("Quarterly pricing review"),
                                 QStringLiteral("Flights to Lisbon"),
                                 QStringLiteral("Draft reply to Dana about the Orbit launch date and the budget"),
                                 QStringLiteral("Rust lifetimes"),
                                 QStringLiteral("Birthday ideas"),
                                 QStringLiteral("Invoice numbering"),
                                 QStringLiteral("Older chat A"),
                                 QStringLiteral("Older chat B")};
        // Ages in seconds, in the order of the titles: two minutes, three hours, 26 hours, then 3,
        // 9, 40, 80 and 90 days. The two "Older chat" entries are the seventh and eighth newest,
        // so they are the ones a list of six leaves out.
        const QList<qint64> ago{120, 3 * 3600, 26 * 3600, 3 * 86400, 9 * 86400, 40 * 86400, 80 * 86400, 90 * 86400};
        for (qsizetype i = 0; i < titles.size(); ++i) {
            ChatThread chat = ChatThread::make();
            chat.title = titles.at(i);
            chat.messages = {StoredMessage::make(StoredMessage::Role::User, titles.at(i))};
            chat.updatedAt = now.addSecs(-ago.at(i));
            m_stores->threads.save(chat);
        }
        // Queued before the panel opens, since opening it sends the request. The model's text is
        // itself a JSON array of strings, and each string becomes one question.
        m_server.enqueue(replySaying(QStringLiteral(
            "[\"When does the Orbit launch move to?\", \"Who reviewed the Orbit launch?\", \"Why did Orbit slip?\"]")));

        // A fresh chat starts without a base; the user picks one.
        m_controller->viewModel().startNewChat(false);
        // This must follow startNewChat, which would otherwise leave the new chat without the base
        // and the greeting without its name.
        m_stores->knowledge.setActiveKBId(work);
        m_controller->toggle();
        QVERIFY(QTest::qWaitForWindowExposed(&panel(), 15000));
        QTRY_COMPARE_WITH_TIMEOUT(
            visibleTexts("noteQuestion"),
            (QStringList{QStringLiteral("When does the Orbit launch move to?"),
                         QStringLiteral("Who reviewed the Orbit launch?"), QStringLiteral("Why did Orbit slip?")}),
            20000);
        // The count covers the whole run so far; exactly one request means the three questions
        // came from a single answer.
        QCOMPARE(requestsToModel(), 1);
        QCOMPARE(item("notesTitle")->property("text").toString(), QStringLiteral("Work is ready"));
        QList<QQuickItem *> rows;
        // Counted without the visibility filter, so that the check covers the rows that were built
        // and not just those that are shown.
        findItems(rootObject(), QLatin1String("recentRow"), rows);
        QCOMPARE(rows.size(), 6);
        QCOMPARE(visibleTexts("recentDate").first(), QStringLiteral("2 minutes ago"));
        // Gives the panel time to settle before the picture is taken.
        QTest::qWait(300);
        QVERIFY(panel().grabWindow().save(QStringLiteral(VELNORA_SHOT_DIR "/empty-state.png")));

        // A second open the same day asks the model nothing.
        m_controller->hide();
        QTRY_VERIFY(!panel().isVisible());
        m_controller->toggle();
        QVERIFY(QTest::qWaitForWindowExposed(&panel(), 15000));
        // A repeated request would show up within this wait; the questions must come from what the
        // first opening kept.
        QTest::qWait(300);
        QCOMPARE(requestsToModel(), 1);
        QCOMPARE(visibleTexts("noteQuestion").size(), 3);

        // A question goes into the input, unsent.
        QQuickItem *question = visibleItems("noteQuestion").first();
        QTest::mouseClick(&panel(), Qt::LeftButton, {}, center(question));
        QTRY_COMPARE(m_controller->viewModel().inputText(), QStringLiteral("When does the Orbit launch move to?"));
        QCOMPARE(requestsToModel(), 1);
        // The view model is shared, so the text is cleared before it can turn up as a draft in a
        // later test.
        m_controller->viewModel().setInputText(QString());

        // A recent chat opens with a click.
        QQuickItem *recent = visibleItems("recentRow").at(1);
        QTest::mouseClick(&panel(), Qt::LeftButton, {}, center(recent));
        // Index 1 is the second row from the top, the chat changed three hours ago, which is
        // "Flights to Lisbon".
        QTRY_COMPARE(m_controller->viewModel().stores().threads.activeThread()->title,
                     QStringLiteral("Flights to Lisbon"));
    }

    // A stored chat's tool calls show as lines in words under one wrench, each with its tooltip.
    void aStoredChatShowsWhatItsToolsDid()
    {
        ChatThread chat = ChatThread::make();
        chat.title = QStringLiteral("Orders and pricing");
        chat.updatedAt = QDateTime::currentDateTimeUtc();
        StoredMessage calls = StoredMessage::make(StoredMessage::Role::Assistant, QString());
        // The filters of c3 are one string holding JSON, not a list, so the row's wording depends
        // on that string being parsed. It has three conditions, one more than the row spells out.
        calls.toolCalls = {
            toolCall(QStringLiteral("c1"), QStringLiteral("kb_search"), {{QStringLiteral("query"), "pricing"}}),
            toolCall(QStringLiteral("c2"), QStringLiteral("kb_read_file"),
                     {{QStringLiteral("path"), "docs/plans/roadmap.md"}}),
            toolCall(QStringLiteral("c3"), QStringLiteral("frappe_list"),
                     {{QStringLiteral("doctype"), "Sales Order"},
                      {QStringLiteral("filters"),
                       R"([["status","=","Open"],["customer","=","ACME"],["docstatus","=",1]])"}}),
            toolCall(QStringLiteral("c4"), QStringLiteral("web_search"),
                     {{QStringLiteral("query"), "Preisentwicklung für Industriestrom in Deutschland seit 2020"}}),
            toolCall(QStringLiteral("c5"), QStringLiteral("lookup_order"),
                     {{QStringLiteral("order"), "A-17"}, {QStringLiteral("verbose"), true}}),
        };
        // Tool results travel in a message of the user role that has no text, and each is tied to
        // its call by the id.
        StoredMessage results = StoredMessage::make(StoredMessage::Role::User, QString());
        for (const ToolCall &call : std::as_const(calls.toolCalls))
            results.toolResults.append(ToolResult{call.id, QStringLiteral("ok")});
        chat.messages
            = {StoredMessage::make(
                   StoredMessage::Role::User,
                   QStringLiteral("Which open orders does ACME have, and what do our notes say about pricing?")),
               calls, results,
               StoredMessage::make(
                   StoredMessage::Role::Assistant,
                   QStringLiteral("ACME has two open Sales Orders. Your roadmap sets the new price list for March."))};
        m_stores->threads.save(chat);
        // The chat is saved first because the switch finds it by id in the store.
        m_controller->viewModel().switchToThread(chat.id);
        m_controller->toggle();
        QVERIFY(QTest::qWaitForWindowExposed(&panel(), 15000));
        const QString q = QStringLiteral("\u201C");
        const QString e = QStringLiteral("\u201D");
        // What the lines show: a path is cut to its last part, so docs/plans/roadmap.md reads
        // roadmap.md. Of the three filters two are named and an ellipsis stands for the third. The
        // web query is cut after 40 characters, which ends at the "D" of Deutschland. A tool
        // without wording of its own shows its name and the value of one argument.
        QTRY_COMPARE_WITH_TIMEOUT(
            visibleTexts("toolActivityText"),
            (QStringList{QStringLiteral("Searched KB: ") + q + QStringLiteral("pricing") + e,
                         QStringLiteral("Read file: roadmap.md"),
                         QStringLiteral("Listed Sales Order where status=Open, customer=ACME\u2026"),
                         QStringLiteral("Searched web: ") + q
                             + QStringLiteral("Preisentwicklung für Industriestrom in D\u2026") + e,
                         QStringLiteral("lookup_order: ") + q + QStringLiteral("A-17") + e}),
            20000);
        // Five lines, one icon: calls that follow each other share it.
        QCOMPARE(visibleItems("toolActivityIcon").size(), 1);

        // The tooltip of a line names the tool and its arguments.
        QQuickItem *line = visibleItems("toolActivityLine").at(4);
        // Index 4 is the fifth line, lookup_order. The pointer has to rest on it, as the tooltip
        // opens on hover and may take a moment; hence the long wait for tipShown.
        QTest::mouseMove(&panel(), center(line));
        QCOMPARE(line->property("detail").toString(), QStringLiteral("lookup_order\n  order: A-17\n  verbose: true"));
        QTRY_VERIFY_WITH_TIMEOUT(line->property("tipShown").toBool(), 10000);
        QTest::qWait(300);
        QVERIFY(panel().grabWindow().save(QStringLiteral(VELNORA_SHOT_DIR "/tool-rows.png")));
        // Takes the pointer off the line so that the hover does not carry over into the next test.
        QTest::mouseMove(&panel(), QPoint(5, 5));
    }

    // The input row's checkbox opens the list: to-dos are added, ticked and cleared, and the
    // badge counts the open ones.
    void theToDoPanelAddsTicksAndClears()
    {
        // The button stays hidden until the to-do feature is switched on in the labs store below.
        QVERIFY(!item("todoButton")->isVisible());
        m_stores->labs.setEnabled(Labs::Feature::todos, true);
        m_controller->viewModel().startNewChat(false);
        m_controller->toggle();
        QVERIFY(QTest::qWaitForWindowExposed(&panel(), 15000));
        QQuickItem *button = item("todoButton");
        QTRY_VERIFY(button->isVisible());
        // With no open to-dos there is no count to show.
        QVERIFY(!item("todoBadge")->isVisible());
        QTest::mouseClick(&panel(), Qt::LeftButton, {}, center(button));
        QTRY_VERIFY(m_controller->viewModel().showTodos());
        QTRY_VERIFY(item("noTodos")->isVisible());

        QQuickItem *field = item("todoField");
        // Clicked once the field has its place in the column.
        const auto clickField = [this, field] {
            // QTRY calls this again and again, and each call clicks at the field's present centre.
            // A single click could land where the field was before the column was laid out.
            QTest::mouseClick(&panel(), Qt::LeftButton, {}, center(field));
            return field->hasActiveFocus();
        };
        QTRY_VERIFY_WITH_TIMEOUT(clickField(), 5000);
        for (const QString &text : {QStringLiteral("Email Anna the Orbit dates"), QStringLiteral("Renew passport"),
                                    QStringLiteral("Book the train to Lisbon for the pricing workshop on the 14th, "
                                                   "and ask whether the hotel near the station still has rooms")}) {
            // The event carries the character as its text, so capitals and commas arrive without
            // working out a key code and modifiers for them.
            for (const QChar c : text)
                QTest::sendKeyEvent(QTest::Click, &panel(), Qt::Key_unknown, c, Qt::NoModifier);
            QTest::keyClick(&panel(), Qt::Key_Return);
            // The field empties once the to-do is taken. Without this wait the next text could be
            // typed onto the end of the last one.
            QTRY_COMPARE(field->property("text").toString(), QString());
        }
        QCOMPARE(m_stores->todos.todos().size(), 3);
        QTRY_COMPARE(item("todoBadgeText")->property("text").toString(), QStringLiteral("3"));

        // The list's rows are laid out after the model has them.
        QTRY_COMPARE(visibleItems("todoTick").size(), 3);
        QList<QQuickItem *> ticks = visibleItems("todoTick");
        // The second row from the top is ticked. A ticked to-do stays in the list, so the open
        // count falls from 3 to 2 while the list still holds 3.
        QTest::mouseClick(&panel(), Qt::LeftButton, {}, center(ticks.at(1)));
        QTRY_COMPARE(m_stores->todos.pendingCount(), 2);
        QTRY_COMPARE(item("todoBadgeText")->property("text").toString(), QStringLiteral("2"));
        QTRY_VERIFY(item("clearDoneButton")->isVisible());
        QTest::qWait(300);
        QVERIFY(panel().grabWindow().save(QStringLiteral(VELNORA_SHOT_DIR "/todo-panel.png")));

        QTest::mouseClick(&panel(), Qt::LeftButton, {}, center(item("clearDoneButton")));
        // Only the ticked entry goes, and with nothing done left the clear button hides again.
        QTRY_COMPARE(m_stores->todos.todos().size(), 2);
        QCOMPARE(m_stores->todos.todos().at(0).text, QStringLiteral("Email Anna the Orbit dates"));
        QTRY_VERIFY(!item("clearDoneButton")->isVisible());
        // The button closes it again.
        QTest::mouseClick(&panel(), Qt::LeftButton, {}, center(item("todoButton")));
        QTRY_VERIFY(!m_controller->viewModel().showTodos());
    }

private:
    FloatingPanel &panel() const
    {
        return m_controller->panel();
    }
    QQuickItem *rootObject() const
    {
        return m_controller->panel().rootObject();
    }
    QQuickItem *item(const char *name) const
    {
        return findItem(rootObject(), QLatin1String(name));
    }
    // The visible items of that name, top to bottom.
    QList<QQuickItem *> visibleItems(const char *name) const
    {
        // isVisible is also false for an item inside a hidden parent, so items of a closed view
        // drop out. Scene coordinates make the heights comparable between items with different
        // parents. The tests pick rows by index and rely on this order.
        QList<QQuickItem *> found;
        findItems(rootObject(), QLatin1String(name), found);
        found.removeIf([](QQuickItem *i) { return !i->isVisible(); });
        std::sort(found.begin(), found.end(), [](QQuickItem *a, QQuickItem *b) {
            return a->mapToScene(QPointF()).y() < b->mapToScene(QPointF()).y();
        });
        return found;
    }
    QStringList visibleTexts(const char *name) const
    {
        QStringList texts;
        // An item that has a `prompt` property is read through it, and any other item through
        // `text`.
        for (QQuickItem *i : visibleItems(name))
            texts.append(i->property(i->property("prompt").isValid() ? "prompt" : "text").toString());
        return texts;
    }
    int requestsToModel() const
    {
        // Counts from the start of the server and does not reset between tests, so the first test
        // can expect exact numbers because it runs first.
        return int(
            std::count_if(m_server.requests().cbegin(), m_server.requests().cend(),
                          [](const RecordedRequest &r) { return r.path() == QLatin1String("/chat/completions"); }));
    }
    void write(const QString &relative, const QString &text)
    {
        QFile file(m_notes.filePath(relative));
        // QVERIFY returns from this helper only; the failure is recorded, but the calling test
        // goes on.
        QVERIFY(file.open(QIODevice::WriteOnly));
        file.write(text.toUtf8());
    }
    static QPoint center(QQuickItem *item)
    {
        // For an item in this window, scene coordinates are window coordinates, which is what the
        // mouse functions of QTest expect.
        return item->mapToScene(QPointF(item->width() / 2, item->height() / 2)).toPoint();
    }

    FakeHttpServer m_server;
    QTemporaryDir m_notes;
    UserDefaults *m_defaults = nullptr;
    std::unique_ptr<PanelStores> m_stores;
    // Declared after m_stores and so destroyed before it, also when cleanupTestCase does not get
    // that far.
    std::unique_ptr<FloatingPanelController> m_controller;
};

QTEST_MAIN(TestChatScreenRows)
#include "tst_chatscreenrows.moc"
