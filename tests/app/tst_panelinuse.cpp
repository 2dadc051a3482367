#include "bundledfont.h"
#include "commandbarviewmodel.h"
#include "desktopprobe.h"
#include "fakehttpserver.h"
#include "fileattachmentpicker.h"
#include "floatingpanel.h"
#include "floatingpanelcontroller.h"
#include "knowledgeitempicker.h"
#include "offlinedefaults.h"
#include "onboardingviewmodel.h"
#include "openaicompatibleservice.h"
#include "panelrouter.h"
#include "panelstores.h"
#include "quickitems.h"
#include "speechservice.h"
#include "userdefaults.h"

#include <QApplication>
#include <QDir>
#include <QFileDialog>
#include <QFontMetricsF>
#include <QGuiApplication>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QPointer>
#include <QQuickItem>
#include <QRegularExpression>
#include <QTest>

#include <algorithm>
#include <memory>
#include <optional>

using DesktopProbe::xdotool;

namespace {

QByteArray deltaLine(const QString &text)
{
    const QJsonObject chunk{
        {QStringLiteral("choices"),
         QJsonArray{QJsonObject{{QStringLiteral("delta"), QJsonObject{{QStringLiteral("content"), text}}}}}}};
    return "data: " + QJsonDocument(chunk).toJson(QJsonDocument::Compact) + "\n\n";
}

QByteArray usageLine(qint64 input, qint64 output)
{
    const QJsonObject chunk{
        {QStringLiteral("choices"), QJsonArray()},
        {QStringLiteral("usage"),
         QJsonObject{{QStringLiteral("prompt_tokens"), input}, {QStringLiteral("completion_tokens"), output}}}};
    return "data: " + QJsonDocument(chunk).toJson(QJsonDocument::Compact) + "\n\n";
}

// The follow-up questions the model writes after every answer; the other requests take the queue.
std::optional<FakeResponse> followUpReplies(const RecordedRequest &request)
{
    const QString instructions = QJsonDocument::fromJson(request.body)
                                     .object()
                                     .value(QStringLiteral("messages"))
                                     .toArray()
                                     .at(0)
                                     .toObject()
                                     .value(QStringLiteral("content"))
                                     .toString();
    if (!instructions.startsWith(QStringLiteral("You generate short follow-up questions")))
        return std::nullopt;
    return FakeResponse::stream(
        {deltaLine(QStringLiteral(R"(["Who reviews the budget?", "What moved the date?", "Is Dana free?"])")),
         "data: [DONE]\n\n"});
}

// The windows the window manager keeps, bottom to top.
QList<WId> stackingOrder()
{
    const QString out = DesktopProbe::run(QStringLiteral("xprop"),
                                          {QStringLiteral("-root"), QStringLiteral("_NET_CLIENT_LIST_STACKING")});
    QList<WId> ids;
    static const QRegularExpression hex(QStringLiteral("0x[0-9a-f]+"));
    for (auto it = hex.globalMatch(out); it.hasNext();)
        ids.append(WId(it.next().captured().toULongLong(nullptr, 16)));
    return ids;
}

// The window that has the keyboard on the X server.
WId xFocus()
{
    return WId(
        DesktopProbe::run(QStringLiteral("xdotool"), {QStringLiteral("getwindowfocus")}).trimmed().toULongLong());
}

QFileDialog *shownFileDialog()
{
    const QWidgetList widgets = QApplication::topLevelWidgets();
    for (QWidget *widget : widgets) {
        if (auto *dialog = qobject_cast<QFileDialog *>(widget); dialog && dialog->isVisible())
            return dialog;
    }
    return nullptr;
}

}  // namespace

// The chat panel over real stores in the test's own home, its model a chat-completions server on
// loopback, on a private desktop with openbox and a compositor, used with the keyboard and the
// mouse as a person does: the dialogs it opens, its sizes, its keys, and an answer stopped half-way.
class TestPanelInUse : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void initTestCase()
    {
        QCOMPARE(QGuiApplication::platformName(), QStringLiteral("xcb"));
        QDir().mkpath(QStringLiteral(VELNORA_SHOT_DIR));
        registerBundledFont();
        m_defaults = &UserDefaults::standard();
        m_defaults->setBoolean(OnboardingViewModel::completedKey, true);
        keepOffline(*m_defaults);
        KnowledgeStore::Environment knowledge;
        knowledge.pick = [this](KnowledgeStore::Pick kind) { return KnowledgeItemPicker::pick(kind, m_panelWindow); };
        m_stores = std::make_unique<PanelStores>(*m_defaults, std::move(knowledge));
        m_stores->settings.setOpenAIApiKey(QStringLiteral("sk-test"));
        CommandBarServices services;
        const QString base = m_server.baseUrl();
        services.makeService = [base]() -> AIServicePtr {
            return std::make_shared<OpenAICompatibleService>(QStringLiteral("sk-test"), base,
                                                             QStringLiteral("gpt-test"), QStringLiteral("gpt-test"));
        };
        services.pickFile = [this] { return FileAttachmentPicker::pickFile(m_panelWindow); };
        m_controller = std::make_unique<FloatingPanelController>(m_stores->stores(), *m_defaults, std::move(services));
        QVERIFY(m_controller->panel().rootObject());
        m_panelWindow = &m_controller->panel();
    }

    void cleanupTestCase()
    {
        m_controller.reset();
    }

    void init()
    {
        m_controller->viewModel().startNewChat(false);
        m_controller->viewModel().setInputText(QString());
        showPanel();
    }

    void cleanup()
    {
        m_controller->viewModel().setShowThreads(false);
        m_controller->hide();
        QTRY_VERIFY(!panel().isVisible());
    }

    void aDialogOpensAboveThePanelAndGivesTheKeyboardBack_data()
    {
        QTest::addColumn<bool>("fromKnowledgeMenu");
        QTest::newRow("Add Folder…") << true;
        QTest::newRow("attach") << false;
    }

    // "Add Folder…" and the attach button open their dialogs above the always-on-top panel, with
    // the keyboard; Escape closes them, and what is typed next goes into the question.
    void aDialogOpensAboveThePanelAndGivesTheKeyboardBack()
    {
        QFETCH(bool, fromKnowledgeMenu);
        if (fromKnowledgeMenu) {
            clickItem(item("knowledgeButton"));
            auto *menu = qobject_cast<QQuickWindow *>(item("knowledgeButton")->property("menu").value<QObject *>());
            QVERIFY(menu);
            QTRY_VERIFY(menu->isExposed());
            QQuickItem *add = findItem(menu->contentItem(), QLatin1String("addKnowledgeFolder"));
            QVERIFY(add);
            QTest::mouseClick(menu, Qt::LeftButton, {}, center(add));
        } else {
            clickItem(item("attachButton"));
        }

        QFileDialog *dialog = nullptr;
        QTRY_VERIFY_WITH_TIMEOUT((dialog = shownFileDialog()) != nullptr, 10000);
        QVERIFY(dialog->windowHandle());
        const WId dialogId = dialog->windowHandle()->winId();
        const WId panelId = panel().winId();
        // Placed and focused by the window manager.
        QTRY_VERIFY_WITH_TIMEOUT(xFocus() == dialogId, 10000);
        const QList<WId> order = stackingOrder();
        QVERIFY2(order.contains(panelId) && order.contains(dialogId), qPrintable(QString::number(order.size())));
        QVERIFY2(order.indexOf(dialogId) > order.indexOf(panelId), "the dialog lies under the panel");
        if (fromKnowledgeMenu) {
            QTest::qWait(300);
            QVERIFY(grabScreen().save(QStringLiteral(VELNORA_SHOT_DIR "/folder-dialog.png")));
        }

        QVERIFY(xdotool({QStringLiteral("key"), QStringLiteral("Escape")}));
        QTRY_VERIFY(!dialog->isVisible());
        QVERIFY(panel().isVisible());
        typeAndExpect(QStringLiteral("notes"));
    }

    // With the chat list open at the smallest width the panel starts with, the chat column keeps
    // its controls on the panel.
    void theChatListLeavesTheSendButtonOnThePanel()
    {
        // A chat of the kind a person keeps, with a knowledge base on.
        const QUuid notes = QUuid::createUuid();
        m_stores->knowledge.setBases({KnowledgeBase{notes, QStringLiteral("Work notes"), QDir::homePath(), 1}});
        m_stores->knowledge.setActiveKBId(notes);
        ChatThread chat = ChatThread::make();
        chat.title = QStringLiteral("Comparing the editors and plugins the team uses every day");
        chat.updatedAt = QDateTime::currentDateTimeUtc();
        chat.messages
            = {StoredMessage::make(StoredMessage::Role::User, QStringLiteral("Which editor has the most plugins?")),
               StoredMessage::make(StoredMessage::Role::Assistant, tableAnswer())};
        m_stores->threads.save(chat);
        m_controller->viewModel().switchToThread(chat.id);
        resizePanel(580, 520);
        clickItem(item("sidebarButton"));
        QTRY_VERIFY(m_controller->viewModel().showThreads());
        QTRY_VERIFY(item("sidebarSlot")->width() > 0);
        QTest::qWait(400);  // the sidebar's animation
        QVERIFY(panel().grabWindow().save(QStringLiteral(VELNORA_SHOT_DIR "/sidebar-580.png")));
        for (const char *name : {"sendButton", "closeButton", "settingsButton", "micButton"}) {
            const QRectF r = sceneRect(item(name));
            QVERIFY2(r.right() <= panel().width() - 8 && r.left() >= 240, name);
        }
        QCOMPARE(qRound(sceneRect(item("mainColumn")).left()), 240);
        QCOMPARE(qRound(sceneRect(item("mainColumn")).width()), 580 - 240);
    }

    void theInputRowStaysWholeAtEveryHeight_data()
    {
        QTest::addColumn<int>("height");
        QTest::newRow("smallest") << 160;
        QTest::newRow("200") << 200;
        QTest::newRow("280") << 280;
    }

    // The transcript gives way first: the input and its row stay whole down to the smallest size.
    void theInputRowStaysWholeAtEveryHeight()
    {
        QFETCH(int, height);
        resizePanel(580, height);
        for (const char *name : {"inputField", "sendButton", "attachButton", "modelPickerButton"}) {
            const QRectF r = sceneRect(item(name));
            QVERIFY2(r.top() >= 0 && r.bottom() <= panel().height() && r.height() > 0,
                     qPrintable(QStringLiteral("%1 at %2..%3 of %4")
                                    .arg(QLatin1String(name))
                                    .arg(r.top())
                                    .arg(r.bottom())
                                    .arg(panel().height())));
        }
        // The input is one whole line high at least.
        QVERIFY(item("inputField")->height() >= item("inputField")->property("lineHeight").toReal() - 0.5);
        typeAndExpect(QStringLiteral("short"));
        if (height == 160)
            QVERIFY(panel().grabWindow().save(QStringLiteral(VELNORA_SHOT_DIR "/panel-160.png")));
        resizePanel(580, 520);
    }

    // After each popup of the input row closes, by a choice or by Escape, and after a click on the
    // row's empty room, what is typed goes into the question.
    void typingAfterEachPopupLandsInTheInput()
    {
        QQuickItem *picker = item("modelPickerButton");
        auto *popover = qobject_cast<QQuickWindow *>(picker->property("popover").value<QObject *>());
        QVERIFY(popover);
        clickItem(picker);
        QTRY_VERIFY(popover->isExposed());
        QVERIFY(xdotool({QStringLiteral("key"), QStringLiteral("Escape")}));
        QTRY_VERIFY(!popover->isVisible());
        QVERIFY(panel().isVisible());
        typeAndExpect(QStringLiteral("after escape"));

        clickItem(picker);
        QTRY_VERIFY(popover->isExposed());
        QList<QQuickItem *> rows;
        QTRY_VERIFY((rows = modelRows(popover)).size() > 0);
        QTest::mouseClick(popover, Qt::LeftButton, {}, center(rows.constFirst()));
        QTRY_VERIFY(!popover->isVisible());
        typeAndExpect(QStringLiteral("after a choice"));

        auto *menu = qobject_cast<QQuickWindow *>(item("knowledgeButton")->property("menu").value<QObject *>());
        clickItem(item("knowledgeButton"));
        QTRY_VERIFY(menu->isExposed());
        QVERIFY(xdotool({QStringLiteral("key"), QStringLiteral("Escape")}));
        QTRY_VERIFY(!menu->isVisible());
        typeAndExpect(QStringLiteral("after the menu"));

        // The room between the knowledge button and the microphone.
        const QRectF knowledge = sceneRect(item("knowledgeButton"));
        const QRectF mic = sceneRect(item("micButton"));
        QVERIFY(mic.left() - knowledge.right() > 40);
        // With the real pointer: a window manager's move would keep the keyboard until the real
        // button comes up.
        const QPoint room
            = panel().mapToGlobal(QPoint(int((knowledge.right() + mic.left()) / 2), int(mic.center().y())));
        QVERIFY(xdotool({QStringLiteral("mousemove"), QString::number(room.x()), QString::number(room.y())}));
        QVERIFY(xdotool({QStringLiteral("click"), QStringLiteral("1")}));
        typeAndExpect(QStringLiteral("after a click"));
    }

    // Escape with the "/" list open closes the list, not the panel; Tab moves on instead of typing
    // a tab into the question.
    void escapeClosesOnlyThePaletteAndTabMovesOn()
    {
        QVERIFY(xdotool({QStringLiteral("type"), QStringLiteral("/")}));
        QTRY_VERIFY(item("slashCommandPalette")->isVisible());
        QVERIFY(xdotool({QStringLiteral("key"), QStringLiteral("Escape")}));
        QTRY_VERIFY(!item("slashCommandPalette")->isVisible());
        QTest::qWait(300);
        QVERIFY(panel().isVisible());
        QCOMPARE(m_controller->viewModel().inputText(), QString());

        QVERIFY(xdotool({QStringLiteral("type"), QStringLiteral("a")}));
        QVERIFY(xdotool({QStringLiteral("key"), QStringLiteral("Tab")}));
        QTRY_VERIFY(!item("inputEditor")->hasActiveFocus());
        QCOMPARE(m_controller->viewModel().inputText(), QStringLiteral("a"));
        // The control Tab reached shows it.
        QQuickItem *focused = panel().activeFocusItem();
        QVERIFY(focused);
        QVERIFY2(focused->property("visualFocus").toBool(), focused->metaObject()->className());
        QVERIFY(panel().grabWindow().save(QStringLiteral(VELNORA_SHOT_DIR "/focus-ring.png")));
        m_controller->viewModel().setInputText(QString());
    }

    // Escape stops an answer half-way: the text streamed so far stays as the answer, marked as
    // stopped, with "Try again", and is stored so.
    void aStoppedAnswerKeepsItsText()
    {
        FakeResponse reply
            = FakeResponse::stream({deltaLine(QStringLiteral("The Orbit launch moves to March 14, ")),
                                    deltaLine(QStringLiteral("after the review with Dana and the budget meeting."))},
                                   50);
        reply.ending = FakeResponse::Ending::Stall;
        m_server.enqueue(reply);
        QVERIFY(xdotool({QStringLiteral("type"), QStringLiteral("--delay"), QStringLiteral("20"),
                         QStringLiteral("When does Orbit launch?")}));
        QTRY_COMPARE(m_controller->viewModel().inputText(), QStringLiteral("When does Orbit launch?"));
        QVERIFY(xdotool({QStringLiteral("key"), QStringLiteral("Return")}));
        QTRY_VERIFY_WITH_TIMEOUT(
            m_controller->viewModel().state().text().endsWith(QStringLiteral("the budget meeting.")), 10000);
        QTest::qWait(200);
        QVERIFY(xdotool({QStringLiteral("key"), QStringLiteral("Escape")}));
        QTRY_VERIFY(!m_controller->viewModel().isStreaming());
        QVERIFY(panel().isVisible());

        const QString streamed
            = QStringLiteral("The Orbit launch moves to March 14, after the review with Dana and the budget meeting.");
        const std::optional<ChatThread> &chat = m_stores->threads.activeThread();
        QVERIFY(chat.has_value());
        QTRY_COMPARE(chat->messages.size(), 2);
        QCOMPARE(chat->messages.constLast().content, streamed);
        QVERIFY(chat->messages.constLast().stopped);
        QTRY_VERIFY(item("stoppedLabel") && item("stoppedLabel")->isVisible());
        QVERIFY(item("tryAgainButton")->isVisible());
        QTest::qWait(300);
        QVERIFY(panel().grabWindow().save(QStringLiteral(VELNORA_SHOT_DIR "/stopped-answer.png")));
        // Stored so: the chat read back from disk has it too.
        ThreadStore reread;
        reread.loadThread(chat->id);
        QTRY_VERIFY(reread.activeThread().has_value());
        QCOMPARE(reread.activeThread()->messages.constLast().content, streamed);
        QVERIFY(reread.activeThread()->messages.constLast().stopped);
    }

    // An answer under way when another chat is opened from the chat picker stops there; back in
    // its chat, the text streamed so far is its answer, marked as stopped, with "Try again".
    void anAnswerLeftForAnotherChatKeepsItsText()
    {
        const QUuid other = openStoredChat(QStringLiteral("Editor plugins"), editorsChat());
        newChatFromThePicker();
        QTRY_VERIFY(m_stores->threads.activeThread() && m_stores->threads.activeThread()->messages.isEmpty());
        FakeResponse reply = FakeResponse::stream({deltaLine(QStringLiteral("The Orbit launch moves to March 14, ")),
                                                   deltaLine(QStringLiteral("after the review."))},
                                                  50);
        reply.ending = FakeResponse::Ending::Stall;
        m_server.enqueue(reply);
        QVERIFY(xdotool({QStringLiteral("type"), QStringLiteral("--delay"), QStringLiteral("20"),
                         QStringLiteral("Where does Orbit stand?")}));
        QTRY_COMPARE(m_controller->viewModel().inputText(), QStringLiteral("Where does Orbit stand?"));
        QVERIFY(xdotool({QStringLiteral("key"), QStringLiteral("Return")}));
        QTRY_VERIFY_WITH_TIMEOUT(m_controller->viewModel().state().text().endsWith(QStringLiteral("after the review.")),
                                 10000);
        const QUuid asked = m_stores->threads.activeThread()->id;

        chooseInThePicker(other);
        QTRY_COMPARE(m_stores->threads.activeThread()->id, other);
        QVERIFY(!m_controller->viewModel().isStreaming());
        chooseInThePicker(asked);
        QTRY_COMPARE(m_stores->threads.activeThread()->id, asked);
        QTRY_VERIFY(item("stoppedLabel") && item("stoppedLabel")->isVisible());
        QVERIFY(item("tryAgainButton")->isVisible());
        const ChatThread &chat = *m_stores->threads.activeThread();
        QCOMPARE(chat.messages.size(), 2);
        QCOMPARE(chat.messages.constLast().content,
                 QStringLiteral("The Orbit launch moves to March 14, after the review."));
        QVERIFY(chat.messages.constLast().stopped);
    }

    // In the narrow column beside the chat list a table's columns give room, and no word of the
    // fixture is broken inside.
    void aTableBreaksNoWord()
    {
        openStoredChat(QStringLiteral("Editors"), editorsChat());
        resizePanel(580, 520);
        clickItem(item("sidebarButton"));
        QTRY_VERIFY(m_controller->viewModel().showThreads());
        QList<QQuickItem *> cells;
        QTRY_VERIFY_WITH_TIMEOUT((cells = visibleItems("tableCell")).size() == 12, 10000);
        QTest::qWait(400);
        cells.append(visibleItems("tableHeader"));
        QCOMPARE(cells.size(), 16);
        QVERIFY(panel().grabWindow().save(QStringLiteral(VELNORA_SHOT_DIR "/table-words.png")));
        for (QQuickItem *cell : std::as_const(cells)) {
            const bool header = cell->objectName() == QLatin1String("tableHeader");
            const QString text = cell->property(header ? "text" : "markdown").toString();
            QFont font = QGuiApplication::font();
            font.setPixelSize(12);
            if (header)
                font.setWeight(QFont::DemiBold);
            const QFontMetricsF metrics(font);
            for (const QString &word : text.split(QLatin1Char(' '), Qt::SkipEmptyParts)) {
                QVERIFY2(metrics.horizontalAdvance(word) <= cell->width(),
                         qPrintable(QStringLiteral("\"%1\" in a cell %2 wide").arg(word).arg(cell->width())));
            }
        }
    }

    // The chat switcher's backdrop follows the panel's rounded corners, and its card hides the
    // transcript under it.
    void theSwitcherFollowsThePanelsCorners()
    {
        QVERIFY(panel().isCompositing());
        m_controller->viewModel().setShowSwitcher(true);
        QTRY_VERIFY(item("switcherCard") && item("switcherCard")->isVisible());
        QTest::qWait(300);
        const QImage shot = panel().grabWindow();
        QVERIFY(shot.save(QStringLiteral(VELNORA_SHOT_DIR "/switcher-corners.png")));
        const qreal scale = shot.devicePixelRatio();
        for (const QPoint corner : {QPoint(1, 1), QPoint(panel().width() - 2, 1), QPoint(1, panel().height() - 2),
                                    QPoint(panel().width() - 2, panel().height() - 2)}) {
            QCOMPARE(shot.pixelColor((QPointF(corner) * scale).toPoint()).alpha(), 0);
        }
        const QRectF card = sceneRect(item("switcherCard"));
        QCOMPARE(shot.pixelColor((card.center() * scale).toPoint()).alpha(), 255);
        QVERIFY(xdotool({QStringLiteral("key"), QStringLiteral("Escape")}));
        QTRY_VERIFY(!m_controller->viewModel().showSwitcher());
    }

    // After an answer its follow-up questions come in under the transcript and the answer's action
    // row stays in view; "Scroll to bottom" shows only while the end is out of view; the input
    // row counts the answer's tokens as its footer does; and a new chat shows no counts.
    void afterAnAnswerItsActionRowStaysInView()
    {
        const QUuid chat
            = openStoredChat(QStringLiteral("Orbit launch"),
                             {StoredMessage::make(StoredMessage::Role::User, QStringLiteral("What is Orbit?")),
                              StoredMessage::make(StoredMessage::Role::Assistant, longAnswer()),
                              StoredMessage::make(StoredMessage::Role::User, QStringLiteral("Who works on it?")),
                              StoredMessage::make(StoredMessage::Role::Assistant, longAnswer())});
        resizePanel(580, 520);
        m_server.setResponder(followUpReplies);
        m_server.enqueue(FakeResponse::stream({deltaLine(QStringLiteral("The launch moves to March 14, ")),
                                               deltaLine(QStringLiteral("after the review with Dana.")),
                                               usageLine(1200, 345), "data: [DONE]\n\n"},
                                              30));
        QVERIFY(xdotool({QStringLiteral("type"), QStringLiteral("--delay"), QStringLiteral("20"),
                         QStringLiteral("When does it launch?")}));
        QTRY_COMPARE(m_controller->viewModel().inputText(), QStringLiteral("When does it launch?"));
        QVERIFY(xdotool({QStringLiteral("key"), QStringLiteral("Return")}));
        QTRY_VERIFY_WITH_TIMEOUT(m_controller->viewModel().state().kind() == BarState::Kind::Done, 10000);
        QTRY_VERIFY_WITH_TIMEOUT(item("followUpOverlay")->isVisible(), 10000);
        QTest::qWait(500);
        QVERIFY(panel().grabWindow().save(QStringLiteral(VELNORA_SHOT_DIR "/after-answer.png")));

        const auto actionRowInView = [this] {
            const QList<QQuickItem *> rows = visibleItems("actionRow");
            if (rows.size() != 1)
                return false;
            const QRectF view = sceneRect(item("transcriptList"));
            const QRectF row = sceneRect(rows.constFirst());
            return row.top() >= view.top() && row.bottom() <= view.bottom();
        };
        QVERIFY2(actionRowInView(), "the follow-up questions pushed the action row out of view");
        QVERIFY(!item("scrollToBottomButton")->isVisible());

        // The row's counts are the answer's: its footer's total is their sum.
        QQuickItem *usage = item("tokenUsage");
        QVERIFY(usage->isVisible());
        QCOMPARE(item("inputTokens")->property("text").toString(), QStringLiteral("1.2k"));
        QCOMPARE(item("outputTokens")->property("text").toString(), QStringLiteral("345"));
        QCOMPARE(visibleItems("usageText").constLast()->property("text").toString(), QStringLiteral("1.5k tok"));

        // Scrolled up with the wheel, the end is out of view and the button takes the user back.
        const QPoint middle = panel().mapToGlobal(center(item("transcriptList")));
        QVERIFY(xdotool({QStringLiteral("mousemove"), QString::number(middle.x()), QString::number(middle.y())}));
        QVERIFY(xdotool({QStringLiteral("click"), QStringLiteral("--repeat"), QStringLiteral("8"),
                         QStringLiteral("--delay"), QStringLiteral("30"), QStringLiteral("4")}));
        QTRY_VERIFY(item("scrollToBottomButton")->isVisible());
        QVERIFY(!actionRowInView());
        clickItem(item("scrollToBottomButton"));
        QTRY_VERIFY(actionRowInView());
        QTRY_VERIFY(!item("scrollToBottomButton")->isVisible());

        // A new chat from the chat picker shows no counts of the chat before.
        newChatFromThePicker();
        QTRY_VERIFY(m_stores->threads.activeThread() && m_stores->threads.activeThread()->messages.isEmpty());
        QTRY_VERIFY(!item("tokenUsage")->isVisible());
        // Back in the chat, the row shows its last answer's counts again.
        m_controller->viewModel().switchToThread(chat);
        QTRY_VERIFY(item("tokenUsage")->isVisible());
        QCOMPARE(item("inputTokens")->property("text").toString(), QStringLiteral("1.2k"));
        m_server.setResponder(nullptr);
    }

    // With a knowledge base that is not switched on, the empty chat still greets with the notes;
    // a new chat switches the notes off, and greets so too.
    void theEmptyChatGreetsWithTheNotes()
    {
        const QUuid work = QUuid::createUuid();
        m_stores->knowledge.setBases({KnowledgeBase{work, QStringLiteral("Work notes"), QDir::homePath(), 1}});
        m_stores->knowledge.setActiveKBId(work);
        QTRY_VERIFY(item("notesTitle") && item("notesTitle")->isVisible());
        QCOMPARE(item("notesTitle")->property("text").toString(), QStringLiteral("Work notes is ready"));

        // Switched off in the knowledge menu.
        chooseKnowledgeBase();
        QTRY_VERIFY(!m_stores->knowledge.activeKBId());
        QTRY_COMPARE(item("notesTitle")->property("text").toString(), QStringLiteral("Your notes are ready"));
        QVERIFY(item("notesTitle")->isVisible());
        QVERIFY(!item("welcomeGreeting")->isVisible());
        QTest::qWait(300);
        QVERIFY(panel().grabWindow().save(QStringLiteral(VELNORA_SHOT_DIR "/notes-greeting.png")));

        // On again, then a new chat from the chat picker: it starts with the notes off.
        chooseKnowledgeBase();
        QTRY_COMPARE(m_stores->knowledge.activeKBId(), std::optional<QUuid>(work));
        QTRY_COMPARE(item("notesTitle")->property("text").toString(), QStringLiteral("Work notes is ready"));
        newChatFromThePicker();
        QTRY_VERIFY(!m_stores->knowledge.activeKBId());
        QTRY_COMPARE(item("notesTitle")->property("text").toString(), QStringLiteral("Your notes are ready"));
        QVERIFY(!item("welcomeGreeting")->isVisible());
        typeAndExpect(QStringLiteral("notes"));
        m_stores->knowledge.setBases({});
    }

    // The chat picker's card hides the transcript under it.
    void theChatPickerIsOpaque()
    {
        openStoredChat(QStringLiteral("Editors"), editorsChat());
        resizePanel(580, 520);
        QVERIFY(panel().isCompositing());
        QQuickWindow *picker = openChatPicker();
        QVERIFY(picker);
        QTest::qWait(300);
        const QImage card = picker->grabWindow();
        const qreal scale = card.devicePixelRatio();
        for (const QPointF at : {QPointF(picker->width() / 2.0, picker->height() / 2.0),
                                 QPointF(picker->width() / 2.0, picker->height() - 6.0), QPointF(30, 12)}) {
            QCOMPARE(card.pixelColor((at * scale).toPoint()).alpha(), 255);
        }
        const QRect onScreen(picker->position(), picker->size());
        QVERIFY(grabScreen()
                    .copy(onScreen.adjusted(-40, -60, 40, 40))
                    .save(QStringLiteral(VELNORA_SHOT_DIR "/thread-picker.png")));
        QVERIFY(xdotool({QStringLiteral("key"), QStringLiteral("Escape")}));
        QTRY_VERIFY(!picker->isVisible());
    }

    // A folder added from the knowledge menu shows its progress in the input row, from the scan
    // to the last file indexed.
    void addingAFolderShowsItsProgress()
    {
        const QString folder = QDir::home().filePath(QStringLiteral("Orbit notes"));
        QVERIFY(QDir().mkpath(folder));
        for (int i = 0; i < 300; ++i) {
            QFile note(QDir(folder).filePath(QStringLiteral("note-%1.md").arg(i)));
            QVERIFY(note.open(QIODevice::WriteOnly));
            note.write(QStringLiteral("# Meeting %1\n\nThe Orbit launch moved by %1 days after the review.\n")
                           .arg(i)
                           .toUtf8());
        }
        auto *menu = qobject_cast<QQuickWindow *>(item("knowledgeButton")->property("menu").value<QObject *>());
        QVERIFY(menu);
        clickItem(item("knowledgeButton"));
        QTRY_VERIFY(menu->isExposed());
        QQuickItem *add = findItem(menu->contentItem(), QLatin1String("addKnowledgeFolder"));
        QVERIFY(add);
        QTest::mouseClick(menu, Qt::LeftButton, {}, center(add));
        QFileDialog *dialog = nullptr;
        QTRY_VERIFY_WITH_TIMEOUT((dialog = shownFileDialog()) != nullptr, 10000);
        QTRY_VERIFY_WITH_TIMEOUT(xFocus() == dialog->windowHandle()->winId(), 10000);
        QQuickItem *status = item("knowledgeStatus");
        QTRY_COMPARE(status->property("status").toString(), QStringLiteral("Scanning files…"));
        QVERIFY(status->isVisible());
        QVERIFY(xdotool({QStringLiteral("type"), QStringLiteral("--delay"), QStringLiteral("10"), folder}));
        QTest::qWait(300);
        QVERIFY(xdotool({QStringLiteral("key"), QStringLiteral("Return")}));
        // A completion list the typing opened takes the first Return.
        if (!QTest::qWaitFor([dialog] { return !dialog->isVisible(); }, 1500))
            QVERIFY(xdotool({QStringLiteral("key"), QStringLiteral("Return")}));
        QTRY_VERIFY(!dialog->isVisible());
        // The completion list the typing opened lent the keyboard only; the panel has it again.
        typeAndExpect(QStringLiteral("notes"));

        // What the row said, line by line, until the new base is indexed: read as each line
        // comes, after the row's binding took it.
        QStringList said;
        const QMetaObject::Connection listening
            = connect(&m_stores->knowledge, &KnowledgeStore::statusLineChanged, this, [&] {
                  const QString line = status->property("status").toString();
                  if (line.isEmpty() || (!said.isEmpty() && said.constLast() == line))
                      return;
                  said.append(line);
                  if (line.startsWith(QLatin1String("Indexing")) && said.filter(QStringLiteral("Indexing")).size() == 1)
                      panel().grabWindow().save(QStringLiteral(VELNORA_SHOT_DIR "/folder-progress.png"));
              });
        // The scan counted the files; the index reports as it takes them in.
        const auto indexed = [this, &said] {
            return m_stores->knowledge.bases().size() == 1 && !m_stores->knowledge.isIngesting()
                && !said.filter(QStringLiteral("Indexing")).isEmpty() && !m_stores->knowledge.indexStatus();
        };
        QVERIFY(QTest::qWaitFor(indexed, 30000));
        disconnect(listening);
        const QStringList indexing
            = said.filter(QRegularExpression(QStringLiteral("^Indexing Orbit notes… \\d+ of 300 files$")));
        QVERIFY2(!indexing.isEmpty(), qPrintable(said.join(QLatin1String(" | "))));
        QCOMPARE(m_stores->knowledge.bases().constFirst().rootURL, folder);
        QTRY_COMPARE(status->property("status").toString(), QString());
        m_stores->knowledge.removeBase(m_stores->knowledge.bases().constFirst().id);
    }

    // On a desktop without a sound output "Speak" says that nothing can be heard and turns back
    // from "Stop" to "Speak".
    void speakWithoutASoundOutputSaysSoAndReturns()
    {
        openStoredChat(QStringLiteral("Orbit"),
                       {StoredMessage::make(StoredMessage::Role::User, QStringLiteral("When does Orbit launch?")),
                        StoredMessage::make(StoredMessage::Role::Assistant, QStringLiteral("On March 14."))});
        QTRY_COMPARE(m_controller->viewModel().state().kind(), BarState::Kind::Done);
        QList<QQuickItem *> speak;
        QTRY_VERIFY((speak = visibleItems("speakButton")).size() == 1);
        QCOMPARE(speak.constFirst()->property("label").toString(), QStringLiteral("Speak"));
        clickItem(speak.constFirst());
        QTRY_COMPARE_WITH_TIMEOUT(item("attachmentRefusal")->property("text").toString(),
                                  SpeechService::noSoundOutputText(), 5000);
        QVERIFY(item("attachmentRefusal")->isVisible());
        QTRY_COMPARE(speak.constFirst()->property("label").toString(), QStringLiteral("Speak"));
        QTest::qWait(200);
        QVERIFY(panel().grabWindow().save(QStringLiteral(VELNORA_SHOT_DIR "/speak-no-sound.png")));
        // Pressed again, it says so again rather than stay on "Stop".
        clickItem(speak.constFirst());
        QTest::qWait(300);
        QCOMPARE(speak.constFirst()->property("label").toString(), QStringLiteral("Speak"));
    }

    // With no key and no local model the model picker says why it is empty and where a model is
    // set up, and its button opens the settings there.
    void anEmptyModelPickerSaysWhereToSetOneUp()
    {
        m_stores->settings.setOpenAIApiKey(QString());
        QQuickItem *picker = item("modelPickerButton");
        auto *popover = qobject_cast<QQuickWindow *>(picker->property("popover").value<QObject *>());
        QVERIFY(popover);
        clickItem(picker);
        QTRY_VERIFY(popover->isExposed());
        QQuickItem *reason = findItem(popover->contentItem(), QLatin1String("emptyModelReason"));
        QVERIFY(reason && reason->isVisible());
        QVERIFY(reason->property("text").toString().contains(QStringLiteral("Settings → AI")));
        QQuickItem *setup = findItem(popover->contentItem(), QLatin1String("modelSetupButton"));
        QVERIFY(setup && setup->isVisible());
        // Laid out whole inside the popover.
        QTRY_VERIFY(setup->mapToScene(QPointF(0, setup->height())).y() <= popover->height());
        QVERIFY(setup->mapToScene(QPointF()).y() > reason->mapToScene(QPointF()).y());
        QTest::qWait(300);
        const QRect around = QRect(popover->position(), popover->size()).united(panel().frameGeometry());
        QVERIFY(grabScreen().copy(around).save(QStringLiteral(VELNORA_SHOT_DIR "/empty-model-picker.png")));

        QTest::mouseClick(popover, Qt::LeftButton, {}, center(setup));
        QTRY_VERIFY(!popover->isVisible());
        QTRY_COMPARE(m_controller->router().screen(), PanelScreen::Settings);
        QCOMPARE(m_controller->router().settingsSection(), SettingsSection::Ai);
        m_controller->router().setScreen(PanelScreen::Chat);
        QTRY_COMPARE(panel().panelScreen(), PanelScreen::Chat);
        m_stores->settings.setOpenAIApiKey(QStringLiteral("sk-test"));
    }

    // The first start's "Get started" has the keyboard: Return moves on to the next step.
    void returnOnGetStartedMovesOn()
    {
        m_controller->hide();
        QTRY_VERIFY(!panel().isVisible());
        QTest::qWait(300);
        m_defaults->setBoolean(OnboardingViewModel::completedKey, false);
        m_controller->showOnboardingIfNeeded();
        QVERIFY(QTest::qWaitForWindowExposed(&panel(), 15000));
        QTRY_VERIFY(m_controller->router().onboarding() != nullptr);
        QTRY_COMPARE(panel().panelScreen(), PanelScreen::Onboarding);
        QTRY_VERIFY(item("getStarted") && item("getStarted")->isVisible());
        QTRY_VERIFY_WITH_TIMEOUT(xFocus() == panel().winId(), 10000);
        QTRY_VERIFY(item("getStarted")->hasActiveFocus());
        QVERIFY(panel().grabWindow().save(QStringLiteral(VELNORA_SHOT_DIR "/get-started.png")));
        QVERIFY(xdotool({QStringLiteral("key"), QStringLiteral("Return")}));
        QTRY_COMPARE(m_controller->router().onboarding()->step(), OnboardingViewModel::Step::Accessibility);
        m_controller->router().onboarding()->finish();
        QTRY_VERIFY(m_controller->router().onboarding() == nullptr);
        QTRY_COMPARE(m_controller->router().screen(), PanelScreen::Chat);
        QTRY_COMPARE(panel().panelScreen(), PanelScreen::Chat);
        QVERIFY(OnboardingViewModel::isCompleted(*m_defaults));
    }

private:
    // An answer longer than the transcript at the panel's start-up size.
    static QString longAnswer()
    {
        QString answer = QStringLiteral("Here is what the notes say:\n\n");
        for (int i = 1; i <= 12; ++i)
            answer += QStringLiteral("%1. The team met on day %1 and moved one more item of the launch plan.\n").arg(i);
        return answer;
    }
    static QString tableAnswer()
    {
        return QStringLiteral(
            "Here is how they compare:\n\n"
            "| Editor | Plugins | Startup time | Notes |\n"
            "|---|---|---|---|\n"
            "| Visual Studio Code | 50000 | 1.2 s | Extensions marketplace with remote development |\n"
            "| Sublime Text | 5000 | 0.3 s | Package Control, fast on large files |\n"
            "| Neovim | 8000 | 0.1 s | Lua configuration, terminal first |\n\n"
            "```\nfor plugin in $(list-installed-plugins --all --with-versions); do check-update \"$plugin\"; "
            "done\n```\n");
    }
    // The models the picker offers, in the visual tree (delegates are not QObject children).
    static QList<QQuickItem *> modelRows(QQuickWindow *popover)
    {
        QList<QQuickItem *> rows;
        QList<QQuickItem *> pending{popover->contentItem()};
        while (!pending.isEmpty()) {
            QQuickItem *i = pending.takeFirst();
            if (i->objectName().startsWith(QLatin1String("modelRow.")) && i->isVisible() && i->isEnabled())
                rows.append(i);
            pending.append(i->childItems());
        }
        return rows;
    }
    static QList<StoredMessage> editorsChat()
    {
        return {StoredMessage::make(StoredMessage::Role::User, QStringLiteral("Compare the editors")),
                StoredMessage::make(StoredMessage::Role::Assistant, tableAnswer())};
    }
    // A stored chat of these messages, opened; its id.
    QUuid openStoredChat(const QString &title, const QList<StoredMessage> &messages)
    {
        ChatThread chat = ChatThread::make();
        chat.title = title;
        chat.updatedAt = QDateTime::currentDateTimeUtc();
        chat.messages = messages;
        m_stores->threads.save(chat);
        m_controller->viewModel().switchToThread(chat.id);
        if (!QTest::qWaitFor([&] { return m_stores->threads.activeThread()->id == chat.id; }))
            qWarning("The chat did not open");
        return chat.id;
    }
    // The chat picker, opened from the chat's title with the mouse; none when it did not show.
    QQuickWindow *openChatPicker()
    {
        QQuickItem *title = item("chatTitleButton");
        if (!title)
            return nullptr;
        QTest::mouseClick(&panel(), Qt::LeftButton, {}, center(title));
        auto *picker = rootObject()->findChild<QQuickWindow *>(QStringLiteral("threadPicker"));
        if (!picker || !QTest::qWaitFor([picker] { return picker->isExposed(); }))
            return nullptr;
        return picker;
    }
    void newChatFromThePicker()
    {
        QQuickWindow *picker = openChatPicker();
        QVERIFY(picker);
        QQuickItem *newChat = findItem(picker->contentItem(), QLatin1String("pickerNewChat"));
        QVERIFY(newChat);
        QTest::mouseClick(picker, Qt::LeftButton, {}, center(newChat));
    }
    // The chat of that id, opened from the chat picker with the mouse.
    void chooseInThePicker(const QUuid &chatId)
    {
        QQuickWindow *picker = openChatPicker();
        QVERIFY(picker);
        QList<QQuickItem *> rows;
        QTRY_VERIFY([&] {
            rows.clear();
            findItems(picker->contentItem(), QLatin1String("pickerRow"), rows);
            return !rows.isEmpty();
        }());
        const auto row = std::find_if(rows.cbegin(), rows.cend(), [&](QQuickItem *r) {
            return QUuid::fromString(r->property("chatId").toString()) == chatId;
        });
        QVERIFY(row != rows.cend());
        QTest::mouseClick(picker, Qt::LeftButton, {}, center(*row));
    }
    // The first base of the knowledge menu, chosen with the mouse.
    void chooseKnowledgeBase()
    {
        auto *menu = qobject_cast<QQuickWindow *>(item("knowledgeButton")->property("menu").value<QObject *>());
        QVERIFY(menu);
        clickItem(item("knowledgeButton"));
        QTRY_VERIFY(menu->isExposed());
        QQuickItem *choice = nullptr;
        QTRY_VERIFY((choice = findItem(menu->contentItem(), QLatin1String("knowledgeBaseChoice"))) != nullptr);
        QTest::mouseClick(menu, Qt::LeftButton, {}, center(choice));
        QTRY_VERIFY(!menu->isVisible());
    }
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
        QQuickItem *found = findItem(rootObject(), QLatin1String(name));
        if (!found)
            qWarning("No item %s", name);
        return found;
    }
    // The visible items of that name, top to bottom.
    QList<QQuickItem *> visibleItems(const char *name) const
    {
        QList<QQuickItem *> found;
        findItems(rootObject(), QLatin1String(name), found);
        found.removeIf([](QQuickItem *i) { return !i->isVisible(); });
        std::sort(found.begin(), found.end(), [](QQuickItem *a, QQuickItem *b) {
            return a->mapToScene(QPointF()).y() < b->mapToScene(QPointF()).y();
        });
        return found;
    }
    static QPoint center(QQuickItem *item)
    {
        return item->mapToScene(QPointF(item->width() / 2, item->height() / 2)).toPoint();
    }
    static QRectF sceneRect(QQuickItem *item)
    {
        return QRectF(item->mapToScene(QPointF(0, 0)), item->size());
    }
    void clickItem(QQuickItem *target)
    {
        QVERIFY(target);
        QTest::mouseClick(&panel(), Qt::LeftButton, {}, center(target));
    }
    void showPanel()
    {
        if (!panel().isVisible())
            m_controller->toggle();
        QVERIFY(QTest::qWaitForWindowExposed(&panel(), 15000));
        QTRY_VERIFY_WITH_TIMEOUT(xFocus() == panel().winId(), 10000);
    }
    // Through the window manager, as a drag of the panel's corner would.
    void resizePanel(int width, int height)
    {
        QVERIFY(xdotool({QStringLiteral("windowsize"), QString::number(panel().winId()), QString::number(width),
                         QString::number(height)}));
        QTRY_COMPARE(panel().size(), QSize(width, height));
        QTest::qWait(300);
    }
    // Typed on the X server, where the keyboard really is; the question shows it.
    void typeAndExpect(const QString &text)
    {
        m_controller->viewModel().setInputText(QString());
        QTRY_VERIFY_WITH_TIMEOUT(xFocus() == panel().winId(), 10000);
        QVERIFY(xdotool({QStringLiteral("type"), QStringLiteral("--delay"), QStringLiteral("30"), text}));
        QTRY_COMPARE_WITH_TIMEOUT(m_controller->viewModel().inputText(), text, 5000);
        m_controller->viewModel().setInputText(QString());
    }
    QImage grabScreen() const
    {
        return DesktopProbe::grabScreen(QRect(0, 0, 1920, 1080), QStringLiteral("screen.png"));
    }

    FakeHttpServer m_server;
    UserDefaults *m_defaults = nullptr;
    QPointer<QWindow> m_panelWindow;
    std::unique_ptr<PanelStores> m_stores;
    std::unique_ptr<FloatingPanelController> m_controller;
};

QTEST_MAIN(TestPanelInUse)
#include "tst_panelinuse.moc"
