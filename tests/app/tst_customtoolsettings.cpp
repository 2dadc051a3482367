/*
 * Runs AppDelegate inside the test process and works its windows with simulated clicks and keys,
 * checking the effects in the tool store, the keyring, the tool file and the requests two fake
 * servers record. The tests build on each other and must run in the order written: the first saves
 * lookup_order, the second file_note, the next two edit and call what was saved, and the last
 * deletes both. The helpers at the end find items by name, scroll them into view and type into
 * them. Recorded requests pile up over the whole run, so later tests look at the last one or count
 * from a baseline.
 */
#include "appbusservice.h"
#include "appdelegate.h"
#include "apppaths.h"
#include "commandbarviewmodel.h"
#include "desktopprobe.h"
#include "fakehttpserver.h"
#include "floatingpanel.h"
#include "floatingpanelcontroller.h"
#include "keychainhelper.h"
#include "labs.h"
#include "panelrouter.h"
#include "quickitems.h"
#include "statusitem.h"
#include "storagequeue.h"

#include <QAction>
#include <QDir>
#include <QFile>
#include <QGuiApplication>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QMenu>
#include <QNetworkProxy>
#include <QQuickItem>
#include <QQuickWindow>
#include <QTest>
#include <QtQuickTest/quicktest.h>

#include <memory>

namespace {

// The tests look for this value in the keyring and the Authorization header, and check that it is
// missing from the tool file.
const QString kToken = QStringLiteral("shop-7f3e91c2");
const QString kQuestion = QStringLiteral("Where is order A-7?");
// Differs from the first question so that requests sent after the tool is switched off can be told
// from the earlier ones.
const QString kSecondQuestion = QStringLiteral("And order B-2?");
const QString kAnswer = QStringLiteral("Order A-7 has shipped.");

QJsonArray messagesOf(const RecordedRequest &request)
{
    return QJsonDocument::fromJson(request.body).object().value(QStringLiteral("messages")).toArray();
}

// Overwrites the text until the last user message is reached, since a later request may also
// repeat earlier questions. A tool message after the question has another role and does not change
// the outcome.
QString lastUserMessage(const RecordedRequest &request)
{
    QString text;
    for (const QJsonValue &message : messagesOf(request)) {
        if (message.toObject().value(QStringLiteral("role")).toString() == QStringLiteral("user"))
            text = message.toObject().value(QStringLiteral("content")).toString();
    }
    return text;
}

// Takes the last tool message, so with several results in a conversation the newest counts. Empty
// when there is none.
QString toolResult(const RecordedRequest &request)
{
    QString result;
    for (const QJsonValue &message : messagesOf(request)) {
        if (message.toObject().value(QStringLiteral("role")).toString() == QStringLiteral("tool"))
            result = message.toObject().value(QStringLiteral("content")).toString();
    }
    return result;
}

QStringList offeredTools(const RecordedRequest &request)
{
    QStringList names;
    for (const QJsonValue &tool :
         QJsonDocument::fromJson(request.body).object().value(QStringLiteral("tools")).toArray())
        names << tool.toObject().value(QStringLiteral("function")).toObject().value(QStringLiteral("name")).toString();
    return names;
}

FakeResponse ollamaReply(const QJsonObject &message)
{
    const QJsonObject line{{"model", "llama3.2"}, {"message", message}, {"done", true}, {"done_reason", "stop"}};
    return FakeResponse::stream({QJsonDocument(line).toJson(QJsonDocument::Compact) + '\n'}, 0, "application/x-ndjson");
}

// The menu is rebuilt first so that the search runs over its current actions. The text must match
// exactly, and null means no such entry.
QAction *menuAction(StatusItem *item, const QString &text)
{
    item->rebuildMenu();
    for (QAction *action : item->menu()->actions()) {
        if (action->text() == text)
            return action;
    }
    return nullptr;
}

// The scene coordinates of an item are those of its window, which is what the mouse events take.
// An item of 100 by 40 at (10, 20) gives (60, 40).
QPoint center(QQuickItem *item)
{
    return item->mapToScene(QPointF(item->width() / 2, item->height() / 2)).toPoint();
}

// Hidden windows are passed over, so an editor that was closed but still exists counts as gone.
QQuickWindow *windowTitled(const QString &title)
{
    for (QWindow *window : QGuiApplication::topLevelWindows()) {
        if (window->isVisible() && window->title() == title)
            return qobject_cast<QQuickWindow *>(window);
    }
    return nullptr;
}

}  // namespace

// A tool of the user's own made in the settings of the real application, on a private desktop
// with a keyring: written in its editor window, its secret kept in the keyring, tried against a
// shop played on loopback, saved, and called by a fake local model server.
class TestCustomToolSettings : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void initTestCase()
    {
        QCOMPARE(QGuiApplication::platformName(), QStringLiteral("xcb"));
        // Keeps a proxy configured on the machine from catching the loopback requests.
        QNetworkProxy::setApplicationProxy(QNetworkProxy::NoProxy);
        // Saving a picture does not create missing folders.
        QDir().mkpath(QStringLiteral(VELNORA_SHOT_DIR));
        QVERIFY(m_model.isListening());
        QVERIFY(m_shop.isListening());
        m_shop.setResponder([](const RecordedRequest &request) -> std::optional<FakeResponse> {
            // Every order number gets the same reply, so the tests compare the request target to
            // know which order was asked for.
            if (request.path().startsWith(QLatin1String("/shop/orders/")))
                return FakeResponse::reply(200, R"({"order":{"status":"shipped","lines":3}})");
            if (request.path() == QLatin1String("/shop/notes"))
                return FakeResponse::reply(201, R"({"data":{"id":"N-19","text":"Call back at 3"}})");
            return std::nullopt;
        });
        m_model.setResponder([](const RecordedRequest &request) -> std::optional<FakeResponse> {
            if (request.path() != QLatin1String("/api/chat"))
                return std::nullopt;
            const QString question = lastUserMessage(request);
            if (question != kQuestion && question != kSecondQuestion)
                return ollamaReply(QJsonObject{{"role", "assistant"}, {"content", "[]"}});
            // The first question without a tool result gets the call, and with one it falls
            // through to kAnswer. The second question gets kAnswer at once, because its test looks
            // only at the tools offered.
            if (question == kQuestion && toolResult(request).isEmpty()) {
                const QJsonObject call{
                    {"function", QJsonObject{{"name", "lookup_order"}, {"arguments", QJsonObject{{"order", "A-7"}}}}}};
                return ollamaReply(
                    QJsonObject{{"role", "assistant"}, {"content", ""}, {"tool_calls", QJsonArray{call}}});
            }
            return ollamaReply(QJsonObject{{"role", "assistant"}, {"content", kAnswer}});
        });
        QVERIFY(DesktopProbe::writeReturningUserSettings());
        QVERIFY(DesktopProbe::writeLocalModelSettings(m_model.baseUrl()));
        // The settings and this switch are in place before the delegate is created and launched
        // below.
        Labs::shared().setEnabled(Labs::Feature::customTools, true);
        m_delegate = std::make_unique<AppDelegate>(&m_bus);
        m_delegate->applicationDidFinishLaunching();
        QVERIFY(m_delegate->panelController());
    }

    void cleanupTestCase()
    {
        m_delegate.reset();
    }

    void aToolIsWrittenTriedAndSaved()
    {
        QVERIFY(openToolsPage());
        QVERIFY(item("noCustomTools")->isVisible());
        QVERIFY(click(panel(), item("addTool")));
        QQuickWindow *editor = nullptr;
        // The assignment sits inside the polled condition, so the loop ends with the pointer set
        // as soon as a visible window has the title.
        QTRY_VERIFY_WITH_TIMEOUT((editor = windowTitled(QStringLiteral("New custom tool"))), 10000);
        QVERIFY(QTest::qWaitForWindowActive(editor));
        QCOMPARE(editor->size(), QSize(620, 720));
        QCOMPARE(editor->transientParent(), &panel());
        QCOMPARE(in(editor, "toolMethod")->property("displayText").toString(), QStringLiteral("GET"));
        QCOMPARE(in(editor, "toolTimeout")->property("displayText").toString(), QStringLiteral("20s"));
        QVERIFY(!in(editor, "bodyBlock")->isVisible());

        QVERIFY(typeIn(editor, "toolName", QStringLiteral("lookup_order")));
        QVERIFY(typeIn(editor, "toolDescription", QStringLiteral("Looks up an order in the shop.")));
        QVERIFY(typeIn(editor, "toolUrl", m_shop.baseUrl() + QStringLiteral("/shop/orders/{order}")));
        QVERIFY(click(*editor, in(editor, "addParameter")));
        // The name has to equal the placeholder in the URL, {order}, for the test value to end up
        // in the path.
        QVERIFY(typeIn(editor, "parameterName", QStringLiteral("order")));
        QVERIFY(click(*editor, in(editor, "addHeader")));
        QVERIFY(typeIn(editor, "headerName", QStringLiteral("Authorization")));
        QVERIFY(typeIn(editor, "headerValue", QStringLiteral("Bearer {{secret:SHOP_TOKEN}}")));

        // The secret goes to the keyring; a name no reference reaches is refused.
        QVERIFY(click(*editor, in(editor, "secretsToggle")));
        QVERIFY(typeIn(editor, "secretName", QStringLiteral("my key")));
        QVERIFY(typeIn(editor, "secretValue", kToken));
        QVERIFY(click(*editor, in(editor, "saveSecret")));
        QTRY_VERIFY(in(editor, "secretError")->isVisible());
        QVERIFY(KeychainHelper::load(QStringLiteral("customtool.secret.my key")).isEmpty());
        // Only the name is typed again. The value field must have kept the token through the
        // refused save, as the keyring check below shows.
        QVERIFY(typeIn(editor, "secretName", QStringLiteral("SHOP_TOKEN")));
        QVERIFY(click(*editor, in(editor, "saveSecret")));
        QTRY_VERIFY(in(editor, "secretSaved")->isVisible());
        QCOMPARE(KeychainHelper::load(QStringLiteral("customtool.secret.SHOP_TOKEN")), kToken);
        QTRY_VERIFY_WITH_TIMEOUT(!in(editor, "secretSaved")->isVisible(), 5000);

        QVERIFY(typeIn(editor, "testValue.0", QStringLiteral("A-7")));
        QVERIFY(click(*editor, in(editor, "runTest")));
        QTRY_VERIFY_WITH_TIMEOUT(in(editor, "testResult")->isVisible(), 15000);
        // No response path was entered for this tool, so the whole body is shown. The text is
        // polled because it may settle after the item becomes visible.
        QTRY_COMPARE(in(editor, "testResult")->property("text").toString(),
                     QStringLiteral(R"({"order":{"status":"shipped","lines":3}})"));
        QCOMPARE(m_shop.requests().size(), 1);
        QCOMPARE(m_shop.requests().first().method, QByteArray("GET"));
        QCOMPARE(m_shop.requests().first().target, QByteArray("/shop/orders/A-7"));
        // The reference in the header is replaced when the request is sent: "Bearer
        // {{secret:SHOP_TOKEN}}" arrives as "Bearer " followed by the token.
        QCOMPARE(m_shop.requests().first().header("Authorization"), ("Bearer " + kToken).toLatin1());

        // A built-in name is refused and the editor stays; the right one saves with Ctrl+Return.
        QVERIFY(typeIn(editor, "toolName", QStringLiteral("web_search")));
        QVERIFY(click(*editor, in(editor, "saveTool")));
        QTRY_VERIFY(in(editor, "validationErrors")->isVisible());
        QVERIFY(editor->isVisible());
        QVERIFY(m_delegate->customToolStore().specs().isEmpty());
        QVERIFY(typeIn(editor, "toolName", QStringLiteral("lookup_order")));
        // The press saves and closes the window; its release goes to whatever window is next.
        QTest::keyPress(editor, Qt::Key_Return, Qt::ControlModifier);
        QTRY_VERIFY_WITH_TIMEOUT(!windowTitled(QStringLiteral("Edit lookup_order")), 10000);
        QTRY_VERIFY(item("customTool.lookup_order"));
        // Searched within the tool's own row; the text belongs to the badge's first child, not to
        // the badge.
        QCOMPARE(findItem(item("customTool.lookup_order"), QLatin1String("methodBadge"))
                     ->childItems()
                     .first()
                     ->property("text")
                     .toString(),
                 QStringLiteral("GET"));
        QVERIFY(!item("noCustomTools")->isVisible());

        // The queue is drained before the file is read, so that a write still waiting in it is not
        // missed.
        storageQueue().drain();
        QFile file(AppPaths::customToolsFile());
        QVERIFY(file.open(QIODevice::ReadOnly));
        const QByteArray stored = file.readAll();
        // The file keeps the reference while the token itself stays out of it.
        QVERIFY(stored.contains("{{secret:SHOP_TOKEN}}"));
        QVERIFY(!stored.contains(kToken.toLatin1()));
    }

    // A POST tool with a body, tried; then the list of both.
    void aSecondToolWithABody()
    {
        QVERIFY(click(panel(), item("addTool")));
        QQuickWindow *editor = nullptr;
        QTRY_VERIFY_WITH_TIMEOUT((editor = windowTitled(QStringLiteral("New custom tool"))), 10000);
        QVERIFY(QTest::qWaitForWindowActive(editor));
        QVERIFY(typeIn(editor, "toolName", QStringLiteral("file_note")));
        QVERIFY(typeIn(editor, "toolDescription", QStringLiteral("Files a note on a customer.")));
        QQuickItem *method = in(editor, "toolMethod");
        QVERIFY(click(*editor, method));
        // Down moves from GET, the initial choice, to the next entry and Return takes it. The body
        // block appearing and the recorded method confirm that this was POST.
        QTest::keyClick(editor, Qt::Key_Down);
        QTest::keyClick(editor, Qt::Key_Return);
        QTRY_VERIFY(in(editor, "bodyBlock")->isVisible());
        QVERIFY(typeIn(editor, "toolUrl", m_shop.baseUrl() + QStringLiteral("/shop/notes")));
        QVERIFY(click(*editor, in(editor, "addParameter")));
        QVERIFY(typeIn(editor, "parameterName", QStringLiteral("text")));
        // Single braces mark a parameter: with the test value "Call back at 3" the body is sent as
        // {"text": "Call back at 3"}.
        QVERIFY(typeIn(editor, "toolBody", QStringLiteral(R"({"text": "{text}"})")));
        // The path "data" selects the inner object of the shop's reply, which holds the id N-19
        // looked for below.
        QVERIFY(typeIn(editor, "toolJsonPath", QStringLiteral("data")));
        QVERIFY(typeIn(editor, "testValue.0", QStringLiteral("Call back at 3")));
        QVERIFY(click(*editor, in(editor, "runTest")));
        QTRY_VERIFY_WITH_TIMEOUT(in(editor, "testResult")->isVisible(), 15000);
        QTRY_VERIFY(in(editor, "testResult")->property("text").toString().contains(QStringLiteral("N-19")));
        // The last request is the one just tried; the first tool's trial run is still at the front
        // of the list.
        const RecordedRequest note = m_shop.requests().last();
        QCOMPARE(note.method, QByteArray("POST"));
        QCOMPARE(QJsonDocument::fromJson(note.body).object().value("text").toString(),
                 QStringLiteral("Call back at 3"));
        // A margin other than the default scrolls even if the block is already in view, so the
        // picture is framed the same way each time.
        QVERIFY(reveal(*editor, in(editor, "bodyBlock"), 8));
        QVERIFY(shootEditor(*editor, "custom-tool-editor"));
        QVERIFY(click(*editor, in(editor, "saveTool")));
        QTRY_VERIFY_WITH_TIMEOUT(!editor->isVisible() || !windowTitled(QStringLiteral("Edit file_note")), 10000);
        QTRY_VERIFY(item("customTool.file_note"));
        QTRY_VERIFY(panel().isActive());
        QVERIFY(shoot("custom-tools", "customToolsSection"));
    }

    // Escape closes the editor alone and keeps nothing of the edit.
    void escapeClosesOnlyTheEditor()
    {
        // The button is looked up inside the row because each tool's row has one of the same name.
        QVERIFY(click(panel(), findItem(item("customTool.lookup_order"), QLatin1String("editTool"))));
        QQuickWindow *editor = nullptr;
        QTRY_VERIFY_WITH_TIMEOUT((editor = windowTitled(QStringLiteral("Edit lookup_order"))), 10000);
        QVERIFY(QTest::qWaitForWindowActive(editor));
        QVERIFY(typeIn(editor, "toolName", QStringLiteral("renamed")));
        // The title follows the name field while it is being typed, so the window to wait for
        // below is "Edit renamed", although the store still says lookup_order.
        QCOMPARE(editor->title(), QStringLiteral("Edit renamed"));
        // Only a press, as the window closes on it and a release would have no editor left to go
        // to.
        QTest::keyPress(editor, Qt::Key_Escape);
        QTRY_VERIFY(!windowTitled(QStringLiteral("Edit renamed")));
        // The panel must stay on its settings screen: the key may not reach it as well.
        QCOMPARE(controller().screen(), PanelScreen::Settings);
        QVERIFY(panel().isVisible());
        QCOMPARE(m_delegate->customToolStore().specs().first().name, QStringLiteral("lookup_order"));
    }

    // The model calls the saved tool; switched off, the tool is no longer offered.
    void theModelCallsTheToolUntilItIsSwitchedOff()
    {
        // The trial runs have already reached the shop. In a full run the baseline is 2, one for
        // each tool, and the model's call makes it 3.
        const int shopBefore = int(m_shop.requests().size());
        ask(kQuestion);
        QVERIFY2(
            DesktopProbe::waitUntil(
                [] { return DesktopProbe::storedMessages().contains(QStringLiteral("assistant: ") + kAnswer); }, 20000),
            qPrintable(DesktopProbe::storedMessages().join(QLatin1Char('\n'))));
        QList<RecordedRequest> turns;
        for (const RecordedRequest &request : m_model.requests()) {
            if (request.path() == QLatin1String("/api/chat") && lastUserMessage(request) == kQuestion)
                turns << request;
        }
        // One turn that brings the call and one that carries its result.
        QCOMPARE(turns.size(), 2);
        QVERIFY(offeredTools(turns.first()).contains(QStringLiteral("lookup_order")));
        QCOMPARE(m_shop.requests().size(), shopBefore + 1);
        QCOMPARE(m_shop.requests().last().target, QByteArray("/shop/orders/A-7"));
        QCOMPARE(m_shop.requests().last().header("Authorization"), ("Bearer " + kToken).toLatin1());
        QCOMPARE(toolResult(turns.at(1)), QStringLiteral(R"({"order":{"status":"shipped","lines":3}})"));

        // Asking moved the panel to the chat screen, so the settings have to be opened again.
        QVERIFY(openToolsPage());
        QVERIFY(click(panel(), findItem(item("customTool.lookup_order"), QLatin1String("toolSwitch"))));
        QTRY_VERIFY(!m_delegate->customToolStore().specs().first().enabled);
        ask(kSecondQuestion);
        // Waits for the request rather than a stored answer: kAnswer is in the history from the
        // first question and would match immediately.
        QVERIFY(DesktopProbe::waitUntil(
            [this] {
                for (const RecordedRequest &request : m_model.requests()) {
                    if (lastUserMessage(request) == kSecondQuestion)
                        return true;
                }
                return false;
            },
            20000));
        for (const RecordedRequest &request : m_model.requests()) {
            if (lastUserMessage(request) == kSecondQuestion) {
                QVERIFY(!offeredTools(request).contains(QStringLiteral("lookup_order")));
                // Shows that tools were still offered; with an empty list the check above would
                // pass for the wrong reason.
                QVERIFY(offeredTools(request).contains(QStringLiteral("file_note")));
            }
        }
    }

    void deletingLeavesTheSecret()
    {
        QVERIFY(openToolsPage());
        QVERIFY(click(panel(), findItem(item("customTool.lookup_order"), QLatin1String("deleteTool"))));
        // A row that is gone is found as null, so this waits for the list to drop it before the
        // next click.
        QTRY_VERIFY(!item("customTool.lookup_order"));
        QVERIFY(click(panel(), findItem(item("customTool.file_note"), QLatin1String("deleteTool"))));
        QTRY_VERIFY(item("noCustomTools")->isVisible());
        QVERIFY(m_delegate->customToolStore().specs().isEmpty());
        // Secrets are stored under their own name and not under a tool's, and the entry outlives
        // the tool that referred to it.
        QCOMPARE(KeychainHelper::load(QStringLiteral("customtool.secret.SHOP_TOKEN")), kToken);
    }

private:
    // Dereferences without a check; initTestCase has verified that the controller exists.
    FloatingPanelController &controller() const
    {
        return *m_delegate->panelController();
    }
    FloatingPanel &panel() const
    {
        return controller().panel();
    }
    // Gives null when nothing in the panel has the name, which the tests use to ask whether a row
    // exists. Editor windows have their own item tree and are searched with in().
    QQuickItem *item(const char *name) const
    {
        return findItem(panel().rootObject(), QLatin1String(name));
    }
    static QQuickItem *in(QQuickWindow *window, const char *name)
    {
        return findItem(window->contentItem(), QLatin1String(name));
    }

    // Goes through the status menu and returns false at the first step that fails, so the caller's
    // QVERIFY can stop the test.
    bool openToolsPage()
    {
        QAction *action = menuAction(m_delegate->statusItem(), QStringLiteral("Settings…"));
        if (!action)
            return false;
        action->trigger();
        if (!QTest::qWaitFor([this] { return controller().screen() == PanelScreen::Settings && item("sidebar.Tools"); },
                             15000))
            return false;
        // Once the view has the panel's size: a screen just switched may still be laid out for the
        // one before.
        QQuickItem *root = panel().rootObject();
        // The steps are chained because each needs the one before: the sidebar is clicked once the
        // layout has its final size, and the page's items exist only after that click. The last
        // wait lets the new page finish its layout before it is used.
        return QTest::qWaitFor([&] { return root->size() == QSizeF(panel().size()); }, 15000)
            && click(panel(), item("sidebar.Tools"))
            && QTest::qWaitFor([this] { return item("customToolsSection") && item("addTool"); }, 15000)
            && QQuickTest::qWaitForPolish(&panel());
    }
    void ask(const QString &question)
    {
        controller().showWithInput(question);
        QTRY_COMPARE_WITH_TIMEOUT(controller().screen(), PanelScreen::Chat, 15000);
        // The question is already in the input, so Return alone sends it, once the panel is active
        // and showing the chat.
        QTRY_VERIFY(panel().isActive());
        QTest::keyClick(&panel(), Qt::Key_Return);
    }

    // Scrolls the flickable that holds `target` until it shows, as a person would.
    static bool reveal(QQuickWindow &window, QQuickItem *target, qreal above = 60)
    {
        // Lets callers pass the result of a failed lookup straight in and get false back.
        if (!target)
            return false;
        for (QQuickItem *up = target->parentItem(); up; up = up->parentItem()) {
            // The type is matched by class name and read through properties because its C++ class
            // is not part of Qt's public API. Only the nearest flickable is scrolled; without one,
            // the function just waits for the layout.
            if (!up->inherits("QQuickFlickable"))
                continue;
            QQuickItem *content = up->property("contentItem").value<QQuickItem *>();
            // Measured against the content item, so the value does not depend on how far the view
            // is scrolled.
            const qreal y = target->mapToItem(content, QPointF(0, 0)).y();
            const qreal most = std::max<qreal>(0, up->property("contentHeight").toReal() - up->height());
            const qreal top = up->property("contentY").toReal();
            // Leaves the view alone when the target fits in it and the margin is the default. With
            // a view of 500, content of 1200 and a target at 650, the margin of 60 gives 590. A
            // target at 20 is clamped to 0, and one at 1150 to the end of the range, 700.
            if (y < top || y + target->height() > top + up->height() || above != 60)
                up->setProperty("contentY", std::clamp<qreal>(y - above, 0, most));
            break;
        }
        return QQuickTest::qWaitForPolish(&window);
    }
    static bool click(QQuickWindow &window, QQuickItem *target)
    {
        if (!reveal(window, target))
            return false;
        // The centre is worked out after the scrolling, since that may have moved the target.
        QTest::mouseClick(&window, Qt::LeftButton, {}, center(target));
        return true;
    }
    // Clicks the field, selects what it holds and types over it.
    static bool typeIn(QQuickWindow *window, const char *name, const QString &text)
    {
        // A missing field makes click return false, so the focus check runs only when there is
        // one.
        QQuickItem *field = in(window, name);
        if (!click(*window, field) || !QTest::qWaitFor([&] { return field->hasActiveFocus(); }, 5000))
            return false;
        // Clears what the field held; an empty field passes through this unchanged.
        QTest::keyClick(window, Qt::Key_A, Qt::ControlModifier);
        QTest::keyClick(window, Qt::Key_Delete);
        // Characters outside Latin-1 would turn into zero here, so the text must stay within it.
        // The comparison below catches keys the field dropped or changed.
        for (const QChar c : text)
            QTest::keyClick(window, c.toLatin1());
        return field->property("text").toString() == text;
    }
    // Puts the named item 8 pixels below the top edge where the content allows it, then saves the
    // picture. VELNORA_SHOT_DIR has to be a string literal, because it is joined to the file
    // pattern at compile time; "custom-tools" becomes custom-tools.png in that folder.
    bool shoot(const char *name, const char *top)
    {
        return reveal(panel(), item(top), 8) && QQuickTest::qWaitForPolish(&panel())
            && settledPicture(panel()).save(QStringLiteral(VELNORA_SHOT_DIR "/%1.png").arg(QLatin1String(name)));
    }
    // Does not scroll, so the caller brings the wanted part into view first.
    static bool shootEditor(QQuickWindow &editor, const char *name)
    {
        return QQuickTest::qWaitForPolish(&editor)
            && settledPicture(editor).save(QStringLiteral(VELNORA_SHOT_DIR "/%1.png").arg(QLatin1String(name)));
    }

    FakeHttpServer m_model;
    // Kept apart from the model's server, so that counts and the last request concern the shop
    // alone.
    FakeHttpServer m_shop;
    // The delegate is given a pointer to this object, so it stands before m_delegate and is
    // destroyed after it.
    AppBusService m_bus;
    std::unique_ptr<AppDelegate> m_delegate;
};

// Creates the GUI application that the windows in this process need before the tests run.
QTEST_MAIN(TestCustomToolSettings)
#include "tst_customtoolsettings.moc"
