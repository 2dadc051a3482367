#include "desktopprobe.h"
#include "fakehttpserver.h"
#include "fakenotificationserver.h"
#include "ollamareplies.h"

#include <QDBusConnection>
#include <QDir>
#include <QImage>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QSettings>
#include <QStandardPaths>
#include <QTest>

#include <optional>

using namespace DesktopProbe;
using namespace OllamaReplies;

namespace {

const QStringList followUps{QStringLiteral("What about Lyon?"), QStringLiteral("How old is Paris?"),
                            QStringLiteral("Which river crosses it?")};
const QStringList todos{QStringLiteral("Book the train"), QStringLiteral("Renew the passport"),
                        QStringLiteral("Pack a jacket")};

QJsonArray messagesOf(const RecordedRequest &request)
{
    return QJsonDocument::fromJson(request.body).object().value(QStringLiteral("messages")).toArray();
}

// What a chat request is for, told by its instructions: "followUps", "todos" or a question.
QString purposeOf(const RecordedRequest &request)
{
    const QString instructions = messagesOf(request).at(0).toObject().value(QStringLiteral("content")).toString();
    if (instructions.startsWith(QStringLiteral("You generate short follow-up questions")))
        return QStringLiteral("followUps");
    if (instructions.startsWith(QStringLiteral("You extract actionable to-do items")))
        return QStringLiteral("todos");
    return QStringLiteral("question");
}

// Every follow-up list stored with a message, in the order of the chat files.
QList<QStringList> storedFollowUps()
{
    const QDir threads(QStandardPaths::writableLocation(QStandardPaths::GenericDataLocation)
                       + QStringLiteral("/Velnora/threads"));
    QList<QStringList> lists;
    for (const QFileInfo &info : threads.entryInfoList({QStringLiteral("*.json")}, QDir::Files)) {
        QFile file(info.filePath());
        if (info.fileName() == QStringLiteral("index.json") || !file.open(QIODevice::ReadOnly))
            continue;
        const QJsonArray messages
            = QJsonDocument::fromJson(file.readAll()).object().value(QStringLiteral("messages")).toArray();
        for (const QJsonValue &message : messages) {
            const QJsonValue stored = message.toObject().value(QStringLiteral("followUpSuggestions"));
            if (stored.isArray())
                lists << stored.toVariant().toStringList();
        }
    }
    return lists;
}

// The to-do texts the program stored, in order.
QStringList storedTodos()
{
    QSettings settings(settingsFile(), QSettings::IniFormat);
    QStringList texts;
    const QJsonArray list = QJsonDocument::fromJson(settings.value(QStringLiteral("todos")).toByteArray()).array();
    for (const QJsonValue &todo : list)
        texts << todo.toObject().value(QStringLiteral("text")).toString();
    return texts;
}

int lightness(const QImage &image, int x, int y)
{
    return image.pixelColor(x, y).lightness();
}

// The accent colour of "Add 3 todos", also where its small text blends into the backdrop.
bool isAccent(const QColor &c)
{
    return c.red() > 110 && c.red() - c.green() > 50 && c.red() - c.blue() > 50;
}

// The input row at the panel's foot, where the to-do button's badge shares the accent colour.
constexpr int inputRowHeight = 48;

// "Add 3 todos": the box of the accent colour's pixels above the input row, when there are enough
// for a label.
std::optional<QRect> addTodosButton(const QImage &panel)
{
    QRect box;
    int count = 0;
    for (int y = 0; y < panel.height() - inputRowHeight; ++y) {
        for (int x = 0; x < panel.width(); ++x) {
            if (!isAccent(panel.pixelColor(x, y)))
                continue;
            box = box.united(QRect(x, y, 1, 1));
            ++count;
        }
    }
    if (count < 40)
        return std::nullopt;
    return box;
}

// The rows of text brighter than `threshold` in a column range, as bands top to bottom.
QList<QRect> brightBands(const QImage &panel, int left, int right, int threshold)
{
    QList<QRect> bands;
    std::optional<QRect> current;
    for (int y = 0; y < panel.height(); ++y) {
        int first = -1;
        int last = -1;
        for (int x = left; x < right; ++x) {
            if (lightness(panel, x, y) <= threshold)
                continue;
            first = first < 0 ? x : first;
            last = x;
        }
        if (first < 0) {
            if (current)
                bands << *current;
            current.reset();
            continue;
        }
        const QRect row(first, y, last - first + 1, 1);
        current = current ? current->united(row) : row;
    }
    if (current)
        bands << *current;
    return bands;
}

// The follow-up chips: the capsules' faint fill just above the input field, as the horizontal
// spans of one row of the panel where the fill is brighter than the backdrop.
QList<QRect> chipSpans(const QImage &panel, int y)
{
    const int backdrop = lightness(panel, 4, y);
    QList<QRect> spans;
    int start = -1;
    for (int x = 0; x <= panel.width(); ++x) {
        const bool lit = x < panel.width() && lightness(panel, x, y) >= backdrop + 6;
        if (lit && start < 0)
            start = x;
        if (!lit && start >= 0) {
            if (x - start >= 16)
                spans << QRect(start, y, x - start, 1);
            start = -1;
        }
    }
    return spans;
}

}  // namespace

// The real program after an answer, against a fake local model server and a fake notification
// server on the desktop's private bus: the notification of an answer that finished while the
// panel was hidden, the follow-up chips and suggested to-dos, and text handed over on the bus.
class TestAfterAnswerProcess : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void initTestCase()
    {
        QVERIFY(m_notifications.isServing());
        QVERIFY(m_server.isListening());
        const QString followUpReply = QString::fromUtf8(QJsonDocument(QJsonArray::fromStringList(followUps)).toJson());
        const QString todoReply = QString::fromUtf8(QJsonDocument(QJsonArray::fromStringList(todos)).toJson());
        m_server.setResponder([=](const RecordedRequest &request) -> std::optional<FakeResponse> {
            if (request.path() != QStringLiteral("/api/chat"))
                return std::nullopt;
            const QString purpose = purposeOf(request);
            if (purpose == QStringLiteral("followUps"))
                return ndjson({chatLine(followUpReply, true)});
            if (purpose == QStringLiteral("todos"))
                return ndjson({chatLine(todoReply, true)});
            return std::nullopt;
        });
        QVERIFY(writeReturningUserSettings());
        QVERIFY(writeLocalModelSettings(m_server.baseUrl()));
        QSettings settings(settingsFile(), QSettings::IniFormat);
        settings.setValue(QStringLiteral("Velnora.labs"), QStringList{QStringLiteral("todos")});
        settings.setValue(QStringLiteral("Velnora.panelWidth"), 580);
        settings.setValue(QStringLiteral("Velnora.panelHeight"), 620);
        settings.sync();
        QCOMPARE(settings.status(), QSettings::NoError);
        QDir().mkpath(QStringLiteral(VELNORA_SHOT_DIR));
        QVERIFY(m_app.start());
    }

    // Hidden while it streams, the answer is announced when it ends: one notification with the
    // first 200 characters; "Copy" copies the whole answer, a click opens the chat.
    void anAnswerFinishedOutOfSightIsAnnounced()
    {
        QString answer;
        while (answer.size() < 230)
            answer += QStringLiteral("Paris lies on the Seine. ");
        answer = answer.left(230);
        m_server.enqueue(QStringLiteral("/api/chat"),
                         ndjson({}).thenHeld(chatLine(answer.left(100))).thenHeld(chatLine(answer.mid(100), true)));
        QVERIFY(xdotool({QStringLiteral("key"), QStringLiteral("ctrl+shift+space")}));
        QVERIFY(waitUntil([this] { return panelShown(&m_frame); }, 10000));
        typeQuestion(QStringLiteral("Capital of France?"));
        QVERIFY(waitUntil([this] { return m_server.heldCount() == 1; }, 15000));
        m_server.release();

        // The hot key hides the panel; the answer goes on.
        QVERIFY(xdotool({QStringLiteral("key"), QStringLiteral("ctrl+shift+space")}));
        QVERIFY(waitUntil([] { return !panelShown(); }, 10000));
        QVERIFY(m_notifications.calls().isEmpty());
        QVERIFY(waitUntil([this] { return m_server.heldCount() == 1; }, 15000));
        m_server.release();
        QVERIFY2(waitUntil([&] { return storedMessages().contains(QStringLiteral("assistant: ") + answer); }, 15000),
                 qPrintable(storedMessages().join(QLatin1Char('\n'))));
        QVERIFY(QTest::qWaitFor([this] { return !m_notifications.calls().isEmpty(); }, 15000));
        QTest::qWait(300);
        QCOMPARE(m_notifications.calls().size(), 1);
        const FakeNotificationServer::Call call = m_notifications.calls().first();
        QCOMPARE(call.summary, QStringLiteral("Velnora"));
        QCOMPARE(call.body, answer.left(200) + QStringLiteral("\u2026"));
        QVERIFY(call.actions.contains(QStringLiteral("COPY_RESPONSE")));

        m_notifications.invokeAction(1, QStringLiteral("COPY_RESPONSE"));
        QVERIFY2(waitUntil([&] { return clipboard() == answer; }, 10000), qPrintable(clipboard()));
        QVERIFY(!panelShown());

        m_notifications.invokeAction(1, QStringLiteral("default"));
        QVERIFY(waitUntil([this] { return panelShown(&m_frame); }, 10000));
    }

    // The answer's three follow-up questions are stored with it and show as chips; to-dos found in
    // it are offered, and "Add 3 todos" adds them; a chip asks its question.
    void followUpsAndTodosAreOffered()
    {
        QVERIFY2(waitUntil([] { return storedFollowUps() == QList<QStringList>{followUps}; }, 15000),
                 "the follow-ups were not stored with the answer");
        QImage shot;
        std::optional<QRect> addTodos;
        const bool offered = waitUntil([&] { return (addTodos = addTodosButton(shot = grab())).has_value(); }, 15000);
        save(shot, "followups-and-todos");
        QVERIFY2(offered, "no \"Add 3 todos\"");
        const int chipRow = chipRowY(shot);
        QList<QRect> chips;
        QVERIFY2(waitUntil(
                     [&] {
                         chips = chipSpans(shot = grab(), chipRow);
                         return chips.size() == 4;  // three questions and the dismiss chip
                     },
                     10000),
                 qPrintable(QStringLiteral("chips seen: %1").arg(chips.size())));
        save(shot, "followups-and-todos");

        click(addTodos->center());
        QVERIFY2(waitUntil([] { return storedTodos() == todos; }, 10000), qPrintable(storedTodos().join(", ")));
        QVERIFY(waitUntil([&] { return !addTodosButton(shot = grab()); }, 10000));

        const qsizetype asked = questionRequests().size();
        m_server.enqueue(QStringLiteral("/api/chat"), ndjson({chatLine(QStringLiteral("About 470 km."), true)}));
        click(chips.at(0).center());
        QVERIFY(waitUntil([&] { return questionRequests().size() == asked + 1; }, 15000));
        QCOMPARE(lastQuestion(questionRequests().constLast()), followUps.first());
        QVERIFY(
            waitUntil([] { return storedMessages().contains(QStringLiteral("user: ") + followUps.first()); }, 15000));
        QVERIFY(waitUntil([] { return storedMessages().contains(QStringLiteral("assistant: About 470 km.")); }, 15000));
        QTest::qWait(300);
        save(grab(), "followup-asked");
    }

    // SendSelection on the application's bus name opens the chat with the text as its context.
    void textSentOnTheBusBecomesTheContext()
    {
        QVERIFY(xdotool({QStringLiteral("key"), QStringLiteral("ctrl+shift+space")}));
        QVERIFY(waitUntil([] { return !panelShown(); }, 10000));
        const QString text = QStringLiteral("The quarterly report is due on Friday.");
        const QString reply = run(QStringLiteral("gdbus"),
                                  {QStringLiteral("call"), QStringLiteral("--session"), QStringLiteral("--dest"),
                                   QStringLiteral("app.velnora.Velnora"), QStringLiteral("--object-path"),
                                   QStringLiteral("/app/velnora/Velnora"), QStringLiteral("--method"),
                                   QStringLiteral("app.velnora.Velnora.SendSelection"), text});
        QCOMPARE(reply.trimmed(), QStringLiteral("()"));
        QVERIFY(waitUntil([this] { return panelShown(&m_frame); }, 10000));
        QTest::qWait(300);
        save(grab(), "services-context");

        m_server.enqueue(QStringLiteral("/api/chat"), ndjson({chatLine(QStringLiteral("Friday it is."), true)}));
        typeQuestion(QStringLiteral("When is it due?"));
        QVERIFY2(waitUntil([&] { return storedContexts().contains(text); }, 15000),
                 qPrintable(storedContexts().join(QLatin1Char('\n'))));
    }

    void cleanupTestCase()
    {
        m_app.stop();
    }

private:
    QImage grab() const
    {
        const QString path = QDir::home().filePath(QStringLiteral("velnora-afteranswer-screen.png"));
        if (QProcess::execute(QStringLiteral("import"), {QStringLiteral("-window"), QStringLiteral("root"), path}) != 0)
            return {};
        return QImage(path).copy(m_frame);
    }

    static void save(const QImage &image, const char *name)
    {
        QVERIFY(image.save(QStringLiteral(VELNORA_SHOT_DIR "/%1.png").arg(QLatin1String(name))));
    }

    void click(const QPoint &inPanel) const
    {
        const QPoint target = m_frame.topLeft() + inPanel;
        QVERIFY(xdotool({QStringLiteral("mousemove"), QString::number(target.x()), QString::number(target.y()),
                         QStringLiteral("click"), QStringLiteral("1")}));
    }

    static void typeQuestion(const QString &question)
    {
        QVERIFY(xdotool({QStringLiteral("type"), QStringLiteral("--delay"), QStringLiteral("40"), question}));
        QVERIFY(xdotool({QStringLiteral("key"), QStringLiteral("Return")}));
    }

    static QString clipboard()
    {
        return run(QStringLiteral("xclip"),
                   {QStringLiteral("-o"), QStringLiteral("-selection"), QStringLiteral("clipboard")});
    }

    // The middle of the chip row: the lowest band of bright text above the input field and the
    // row of buttons under it, which take the panel's last 75 pixels.
    static int chipRowY(const QImage &panel)
    {
        const QList<QRect> bands = brightBands(panel, 12, panel.width() / 2, 140);
        for (auto band = bands.crbegin(); band != bands.crend(); ++band) {
            if (band->bottom() < panel.height() - 75)
                return band->center().y();
        }
        return -1;
    }

    // The chat requests that asked a question of the user's.
    QList<RecordedRequest> questionRequests() const
    {
        QList<RecordedRequest> asked;
        for (const RecordedRequest &request : m_server.requests()) {
            if (request.path() == QStringLiteral("/api/chat") && purposeOf(request) == QStringLiteral("question"))
                asked << request;
        }
        return asked;
    }

    FakeNotificationServer m_notifications{QDBusConnection::sessionBus()};
    FakeHttpServer m_server;
    AppProcess m_app;
    QRect m_frame;
};

QTEST_GUILESS_MAIN(TestAfterAnswerProcess)
#include "tst_afteranswerprocess.moc"
