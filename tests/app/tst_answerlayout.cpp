#include "bundledfont.h"
#include "chatthread.h"
#include "commandbarviewmodel.h"
#include "desktopprobe.h"
#include "fakehttpserver.h"
#include "floatingpanel.h"
#include "floatingpanelcontroller.h"
#include "offlinedefaults.h"
#include "onboardingviewmodel.h"
#include "openaicompatibleservice.h"
#include "panelstores.h"
#include "quickitems.h"
#include "userdefaults.h"

#include <QDir>
#include <QGuiApplication>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QQuickItem>
#include <QTest>

#include <algorithm>
#include <memory>

using DesktopProbe::xdotool;

namespace {

QByteArray deltaLine(const QString &text)
{
    const QJsonObject chunk{
        {QStringLiteral("choices"),
         QJsonArray{QJsonObject{{QStringLiteral("delta"), QJsonObject{{QStringLiteral("content"), text}}}}}}};
    return "data: " + QJsonDocument(chunk).toJson(QJsonDocument::Compact) + "\n\n";
}

// An answer with every kind of block the answer view lays out.
QString mixedAnswer()
{
    return QStringLiteral("## Release checklist\n\n"
                          "The **Orbit** build goes out once these pass, *in this order*:\n\n"
                          "1. Build the packages\n"
                          "   - amd64 and arm64\n"
                          "   - signed with the release key\n"
                          "2. Run the suite\n"
                          "   1. unit tests\n"
                          "   2. desktop tests\n\n"
                          "> Keep the old build until the new one has run for a day.\n\n"
                          "| Step | Owner | Time |\n"
                          "|---|---|---|\n"
                          "| Build | Dana | 20 min |\n"
                          "| Tests | Lee | 45 min |\n\n"
                          "```sh\n"
                          "make release VERSION=2.4 && ./scripts/publish --channel stable --notify team@example.com\n"
                          "```\n\n"
                          "### After the release\n\n"
                          "Tell the team in the `#releases` channel.\n");
}

// Long code lines, tabs, and lists three levels deep with code inside their items.
QString codeAnswer()
{
    return QStringLiteral(
        "Run the check over every plugin:\n\n"
        "```sh\n"
        "for plugin in $(list-installed-plugins --all --with-versions); do check-update --verbose \"$plugin\" "
        "--report /var/log/plugins/report.txt; done\n"
        "if true; then\n"
        "\techo \"indented by a tab\"\n"
        "    echo \"indented by four spaces\"\n"
        "fi\n"
        "```\n\n"
        "- Level one\n"
        "  - Level two\n"
        "    1. Level three, first\n"
        "    2. Level three, second\n"
        "  - Level two again, with code:\n\n"
        "    ```\n"
        "    make all\n"
        "    ```\n"
        "- Level one again\n");
}

// The part of a window's picture an item covers, from `left` points before it.
QImage cut(const QImage &shot, QQuickItem *item, qreal left)
{
    const qreal ratio = shot.devicePixelRatio();
    const QPointF at = item->mapToScene(QPointF(-left, 0));
    return shot.copy(QRectF(at * ratio, QSizeF(item->width() + left, item->height()) * ratio).toAlignedRect());
}

// The pixels two pictures of one size differ in, marked red on the first.
int differingPixels(const QImage &a, const QImage &b, QImage *marked)
{
    const QImage left = a.convertToFormat(QImage::Format_ARGB32);
    const QImage right = b.convertToFormat(QImage::Format_ARGB32);
    *marked = left;
    int count = 0;
    for (int y = 0; y < left.height(); ++y) {
        for (int x = 0; x < left.width(); ++x) {
            if (left.pixel(x, y) != right.pixel(x, y)) {
                marked->setPixel(x, y, qRgb(255, 0, 0));
                ++count;
            }
        }
    }
    return count;
}

}  // namespace

// How an answer lays out in the real panel, over real stores in the test's own home, its model a
// chat-completions server on loopback, on a private desktop: the answer streaming in looks as it
// will once stored, and code keeps its lines.
class TestAnswerLayout : public QObject {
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
        m_stores = std::make_unique<PanelStores>(*m_defaults);
        m_stores->settings.setOpenAIApiKey(QStringLiteral("sk-test"));
        CommandBarServices services;
        const QString base = m_server.baseUrl();
        services.makeService = [base]() -> AIServicePtr {
            return std::make_shared<OpenAICompatibleService>(QStringLiteral("sk-test"), base,
                                                             QStringLiteral("gpt-test"), QStringLiteral("gpt-test"));
        };
        m_controller = std::make_unique<FloatingPanelController>(m_stores->stores(), *m_defaults, std::move(services));
        QVERIFY(m_controller->panel().rootObject());
    }

    void cleanupTestCase()
    {
        m_controller.reset();
    }

    void init()
    {
        m_controller->viewModel().startNewChat(false);
        m_controller->viewModel().setInputText(QString());
        if (!panel().isVisible())
            m_controller->toggle();
        QVERIFY(QTest::qWaitForWindowExposed(&panel(), 15000));
        resizePanel(660, 1000);
    }

    void cleanup()
    {
        m_controller->hide();
        QTRY_VERIFY(!panel().isVisible());
    }

    // The answer after its last delta, while the stream is still open, and the same answer once
    // stored are the same picture, pixel for pixel: headings, lists, the quote card, the table,
    // the code block and the bar beside the answer stay as they were.
    void aStreamedAnswerLooksAsItWillWhenStored()
    {
        const QString answer = mixedAnswer();
        QList<QByteArray> deltas;
        for (qsizetype at = 0; at < answer.size(); at += 9)
            deltas.append(deltaLine(answer.mid(at, 9)));
        FakeResponse reply = FakeResponse::stream(deltas, 10);
        reply.thenHeld("data: [DONE]\n\n");
        m_server.enqueue(reply);

        m_controller->viewModel().setInputText(QStringLiteral("What is left before the release?"));
        m_controller->viewModel().submit();
        QTRY_VERIFY_WITH_TIMEOUT(
            item("streamingText") && item("streamingText")->property("markdown").toString() == answer, 15000);
        QTest::qWait(500);
        QVERIFY(m_controller->viewModel().isStreaming());
        QQuickItem *live = item("streamingText");
        // The code is shown, not only its ground.
        QTRY_VERIFY(findItem(live, QLatin1String("codeText"))
                    && plainText(findItem(live, QLatin1String("codeText"))).startsWith(QStringLiteral("make release")));
        const QImage streamed = cut(panel().grabWindow(), live, 12);
        QVERIFY(streamed.save(QStringLiteral(VELNORA_SHOT_DIR "/answer-streamed.png")));

        m_server.release();
        QTRY_VERIFY_WITH_TIMEOUT(!m_controller->viewModel().isStreaming(), 10000);
        QQuickItem *stored = nullptr;
        QTRY_VERIFY_WITH_TIMEOUT((stored = storedAnswer(answer)) != nullptr, 10000);
        QTest::qWait(800);
        const QImage kept = cut(panel().grabWindow(), stored, 12);
        QVERIFY(kept.save(QStringLiteral(VELNORA_SHOT_DIR "/answer-stored.png")));

        QCOMPARE(kept.size(), streamed.size());
        QImage marked;
        const int differing = differingPixels(streamed, kept, &marked);
        if (differing > 0)
            marked.save(QStringLiteral(VELNORA_SHOT_DIR "/answer-difference.png"));
        QCOMPARE(differing, 0);
    }

    // Code keeps its lines and scrolls sideways; tabs and spaces indent as typed; nested lists
    // stand in by their depth, and code in an item stands in with it.
    void codeKeepsItsLinesAndListsTheirDepth()
    {
        ChatThread chat = ChatThread::make();
        chat.title = QStringLiteral("Plugins");
        chat.updatedAt = QDateTime::currentDateTimeUtc();
        chat.messages = {StoredMessage::make(StoredMessage::Role::User, QStringLiteral("Check the plugins")),
                         StoredMessage::make(StoredMessage::Role::Assistant, codeAnswer())};
        m_stores->threads.save(chat);
        m_controller->viewModel().switchToThread(chat.id);
        resizePanel(580, 700);
        QQuickItem *answer = nullptr;
        QTRY_VERIFY_WITH_TIMEOUT((answer = storedAnswer(codeAnswer())) != nullptr, 10000);
        QList<QQuickItem *> blocks;
        QTRY_VERIFY_WITH_TIMEOUT((blocks = visibleItems("codeBlock")).size() == 2, 10000);
        QTest::qWait(400);
        QVERIFY(panel().grabWindow().save(QStringLiteral(VELNORA_SHOT_DIR "/code-lines.png")));

        QQuickItem *wide = blocks.first();
        QQuickItem *wideText = findItem(wide, QLatin1String("codeText"));
        QVERIFY(wideText);
        // Five lines as written, none wrapped, and wider than the answer.
        QCOMPARE(wideText->property("lineCount").toInt(), 5);
        QVERIFY(wide->property("contentWidth").toReal() > wide->width() + 100);
        QVERIFY(sceneRect(wide).right() <= sceneRect(answer).right() + 0.5);
        QVERIFY(findItem(wide, QLatin1String("codeScrollBar"))->isVisible());
        // The block's lines lie on the ground the text left for them.
        QVERIFY2(
            wideText->y() + wideText->height() <= wide->height() + 0.5,
            qPrintable(QStringLiteral("%1 + %2 in %3").arg(wideText->y()).arg(wideText->height()).arg(wide->height())));

        // A tab and four spaces stand in alike, past the start of the unindented lines.
        const QString code = plainText(wideText);
        const qreal start = xOf(wideText, code, QStringLiteral("if true"));
        const qreal tabbed = xOf(wideText, code, QStringLiteral("echo \"indented by a tab"));
        const qreal spaced = xOf(wideText, code, QStringLiteral("echo \"indented by four"));
        QVERIFY2(tabbed > start + 20, qPrintable(QStringLiteral("%1 after %2").arg(tabbed).arg(start)));
        QVERIFY(qAbs(tabbed - spaced) < 1);

        // Shift and the wheel, and a sideways wheel, scroll the code; the wheel alone leaves it.
        const QPoint over = panel().mapToGlobal(center(wide));
        QVERIFY(xdotool({QStringLiteral("mousemove"), QString::number(over.x()), QString::number(over.y())}));
        QTest::qWait(200);
        QVERIFY(xdotool({QStringLiteral("click"), QStringLiteral("5")}));
        QTest::qWait(300);
        QCOMPARE(wide->property("contentX").toReal(), 0.0);
        QVERIFY(xdotool({QStringLiteral("keydown"), QStringLiteral("shift"), QStringLiteral("click"),
                         QStringLiteral("--repeat"), QStringLiteral("3"), QStringLiteral("5"), QStringLiteral("keyup"),
                         QStringLiteral("shift")}));
        QTRY_VERIFY(wide->property("contentX").toReal() > 50);
        const qreal afterShift = wide->property("contentX").toReal();
        QVERIFY(
            xdotool({QStringLiteral("click"), QStringLiteral("--repeat"), QStringLiteral("2"), QStringLiteral("7")}));
        QTRY_VERIFY(wide->property("contentX").toReal() > afterShift);
        QVERIFY(
            xdotool({QStringLiteral("click"), QStringLiteral("--repeat"), QStringLiteral("40"), QStringLiteral("6")}));
        QTRY_COMPARE(wide->property("contentX").toReal(), 0.0);
        // A click gives the code the keyboard; End and Home scroll to its ends.
        QVERIFY(xdotool({QStringLiteral("click"), QStringLiteral("1")}));
        QTRY_VERIFY(wideText->hasActiveFocus());
        QVERIFY(xdotool({QStringLiteral("key"), QStringLiteral("End")}));
        QTRY_COMPARE(wide->property("contentX").toReal(), wide->property("maximumX").toReal());
        QVERIFY(xdotool({QStringLiteral("key"), QStringLiteral("Left")}));
        QTRY_VERIFY(wide->property("contentX").toReal() < wide->property("maximumX").toReal());
        QVERIFY(xdotool({QStringLiteral("key"), QStringLiteral("Home")}));
        QTRY_COMPARE(wide->property("contentX").toReal(), 0.0);
        QTest::qWait(200);
        QVERIFY(panel().grabWindow().save(QStringLiteral(VELNORA_SHOT_DIR "/code-lines.png")));

        // Each level of the list stands further in than the one around it.
        QQuickItem *list = nullptr;
        for (QQuickItem *text : visibleItems("answerText")) {
            if (plainText(text).contains(QStringLiteral("Level one")))
                list = text;
        }
        QVERIFY(list);
        const QString listText = plainText(list);
        const qreal one = xOf(list, listText, QStringLiteral("Level one"));
        const qreal two = xOf(list, listText, QStringLiteral("Level two"));
        const qreal three = xOf(list, listText, QStringLiteral("Level three, first"));
        QVERIFY2(one < two && two < three, qPrintable(QStringLiteral("%1, %2, %3").arg(one).arg(two).arg(three)));
        QCOMPARE(xOf(list, listText, QStringLiteral("Level one again")), one);
        QVERIFY(listText.contains(QStringLiteral("1. Level three, first")));
        QVERIFY(listText.contains(QStringLiteral("2. Level three, second")));
        // The code in the item at the second level stands in past the code at the top.
        QQuickItem *inItem = blocks.last();
        QVERIFY(sceneRect(inItem).left() > sceneRect(wide).left() + 2 * 18 - 0.5);
        QCOMPARE(findItem(inItem, QLatin1String("codeText"))->property("lineCount").toInt(), 1);
    }

private:
    FloatingPanel &panel() const
    {
        return m_controller->panel();
    }
    QQuickItem *item(const char *name) const
    {
        return findItem(m_controller->panel().rootObject(), QLatin1String(name));
    }
    // The visible items of that name, top to bottom.
    QList<QQuickItem *> visibleItems(const char *name) const
    {
        QList<QQuickItem *> found;
        findItems(m_controller->panel().rootObject(), QLatin1String(name), found);
        found.removeIf([](QQuickItem *i) { return !i->isVisible(); });
        std::sort(found.begin(), found.end(), [](QQuickItem *a, QQuickItem *b) {
            return a->mapToScene(QPointF()).y() < b->mapToScene(QPointF()).y();
        });
        return found;
    }
    // The stored answer's typed view showing that text, laid out.
    QQuickItem *storedAnswer(const QString &text) const
    {
        for (QQuickItem *view : visibleItems("typedResponse")) {
            if (view->property("markdown").toString() == text && view->height() > 20)
                return view;
        }
        return nullptr;
    }
    static QString plainText(QQuickItem *edit)
    {
        QString text;
        QMetaObject::invokeMethod(edit, "getText", Q_RETURN_ARG(QString, text), Q_ARG(int, 0),
                                  Q_ARG(int, edit->property("length").toInt()));
        return text;
    }
    // Where the first character of `what` stands across the edit.
    static qreal xOf(QQuickItem *edit, const QString &text, const QString &what)
    {
        const qsizetype at = text.indexOf(what);
        if (at < 0) {
            qWarning() << "no" << what << "in" << text;
            return -1;
        }
        QRectF rect;
        QMetaObject::invokeMethod(edit, "positionToRectangle", Q_RETURN_ARG(QRectF, rect), Q_ARG(int, int(at)));
        return edit->mapToScene(rect.topLeft()).x();
    }
    static QPoint center(QQuickItem *item)
    {
        return item->mapToScene(QPointF(item->width() / 2, item->height() / 2)).toPoint();
    }
    static QRectF sceneRect(QQuickItem *item)
    {
        return QRectF(item->mapToScene(QPointF(0, 0)), item->size());
    }
    // Through the window manager, as a drag of the panel's corner would.
    void resizePanel(int width, int height)
    {
        QVERIFY(xdotool({QStringLiteral("windowsize"), QString::number(panel().winId()), QString::number(width),
                         QString::number(height)}));
        QTRY_COMPARE(panel().size(), QSize(width, height));
        QTest::qWait(300);
    }

    FakeHttpServer m_server;
    UserDefaults *m_defaults = nullptr;
    std::unique_ptr<PanelStores> m_stores;
    std::unique_ptr<FloatingPanelController> m_controller;
};

QTEST_MAIN(TestAnswerLayout)
#include "tst_answerlayout.moc"
