#include "desktopprobe.h"
#include "fakehttpserver.h"
#include "ollamareplies.h"

#include <QDir>
#include <QImage>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QSettings>
#include <QTest>

#include <cstdlib>
#include <optional>

using namespace DesktopProbe;
using namespace OllamaReplies;

namespace {

// The questions the test types, as the program sends them.
bool isUserQuestion(const RecordedRequest &request)
{
    const QString question = lastQuestion(request);
    return question == QStringLiteral("Capital of France?") || question == QStringLiteral("And of Italy?")
        || question == QStringLiteral("Where does the release stand?")
        || question == QStringLiteral("Shorter, please.");
}

// The tint of a card's fill over the panel's dark backdrop, told apart by the colour it adds.
enum class Tint { None, Summary, Quote, Note, Draft };

Tint tintAt(const QImage &panel, int x, int y, const QColor &backdrop)
{
    const QColor c = panel.pixelColor(x, y);
    const int r = c.red() - backdrop.red();
    const int g = c.green() - backdrop.green();
    const int b = c.blue() - backdrop.blue();
    if (std::max({r, g, b}) < 6 || std::max({r, g, b}) > 60)
        return Tint::None;  // backdrop, or a glyph
    if (g > r + 3 && g > b + 1)
        return Tint::Summary;  // green
    if (r > b + 8 && r >= g)
        return Tint::Note;  // amber
    if (b > r + 10 && g < r + 5)
        return Tint::Quote;  // violet blue
    if (b > r + 5 && g > r + 3)
        return Tint::Draft;  // light blue
    return Tint::None;
}

struct Band {
    Tint tint;
    int top;
    int bottom;
};

// The tinted cards down a column of the panel, top to bottom; runs shorter than a card's frame
// (a border, a glyph's edge) are not counted.
QList<Band> tintBands(const QImage &panel, int x, const QColor &backdrop)
{
    QList<Band> bands;
    Tint current = Tint::None;
    int top = 0;
    for (int y = 0; y <= panel.height(); ++y) {
        const Tint tint = y < panel.height() ? tintAt(panel, x, y, backdrop) : Tint::None;
        if (tint == current)
            continue;
        if (current != Tint::None && y - top >= 16)
            bands.append({current, top, y - 1});
        current = tint;
        top = y;
    }
    return bands;
}

int lightness(const QImage &image, int x, int y)
{
    return image.pixelColor(x, y).lightness();
}

// The left column of the transcript, where answers are written: below the chat's title and above
// the input.
QRect answerArea(const QImage &panel)
{
    return QRect(0, 40, 200, panel.height() - 40 - 110);
}

// The three thinking dots: on one row of the answer column, exactly three lit spans of a dot's
// width (text strokes are thinner) with a dot's spacing between them.
bool showsThinkingDots(const QImage &panel)
{
    const QRect area = answerArea(panel);
    for (int y = area.top(); y <= area.bottom(); ++y) {
        QList<std::pair<int, int>> spans;  // start, length
        for (int x = area.left(); x <= area.right(); ++x) {
            if (lightness(panel, x, y) <= 45)
                continue;
            if (!spans.isEmpty() && spans.last().first + spans.last().second == x)
                ++spans.last().second;
            else
                spans.append({x, 1});
        }
        if (spans.size() != 3)
            continue;
        bool dots = true;
        for (qsizetype i = 0; i < spans.size() && dots; ++i) {
            dots = spans[i].second >= 5 && spans[i].second <= 9;
            if (i > 0) {
                const int gap = spans[i].first - (spans[i - 1].first + spans[i - 1].second);
                dots = dots && gap >= 2 && gap <= 9;
            }
        }
        if (dots)
            return true;
    }
    return false;
}

// Written text in the answer column: rows with bright strokes.
bool showsAnswerText(const QImage &panel)
{
    const QRect area = answerArea(panel);
    int rows = 0;
    for (int y = area.top(); y <= area.bottom(); ++y) {
        int bright = 0;
        for (int x = area.left(); x <= area.right(); ++x)
            bright += lightness(panel, x, y) > 150 ? 1 : 0;
        rows += bright >= 3 ? 1 : 0;
    }
    return rows >= 6;
}

bool isRed(const QColor &c)
{
    return c.red() > 120 && c.red() - c.green() > 70 && c.red() - c.blue() > 70;
}

// The error card's faint red fill over the dark backdrop.
bool isTinted(const QColor &c)
{
    return c.red() < 90 && c.red() - c.green() >= 12 && c.red() - c.blue() >= 12 && std::abs(c.green() - c.blue()) <= 8;
}

// The "Reply" capsule: the box of the accent colour's pixels, when there are enough of them.
std::optional<QRect> replyCapsule(const QImage &panel)
{
    QRect box;
    int count = 0;
    for (int y = 0; y < panel.height(); ++y) {
        for (int x = 0; x < panel.width(); ++x) {
            const QColor c = panel.pixelColor(x, y);
            if (std::abs(c.red() - 240) > 12 || std::abs(c.green() - 117) > 12 || std::abs(c.blue() - 107) > 12)
                continue;
            box = box.united(QRect(x, y, 1, 1));
            ++count;
        }
    }
    if (count < 300)
        return std::nullopt;
    return box;
}

// The error card: the box of its tinted pixels, when there are enough of them for a card.
std::optional<QRect> errorCard(const QImage &panel)
{
    QRect box;
    int count = 0;
    for (int y = 0; y < panel.height(); ++y) {
        for (int x = 0; x < panel.width(); ++x) {
            if (!isTinted(panel.pixelColor(x, y)))
                continue;
            box = box.united(QRect(x, y, 1, 1));
            ++count;
        }
    }
    if (count < 800)
        return std::nullopt;
    return box;
}

// "Try again": the lowest band of red text in the error card, below its message.
std::optional<QRect> tryAgainButton(const QImage &panel)
{
    const std::optional<QRect> card = errorCard(panel);
    if (!card)
        return std::nullopt;
    std::optional<QRect> band;
    int lastRedRow = -10;
    for (int y = card->top(); y <= card->bottom(); ++y) {
        int left = -1;
        int right = -1;
        for (int x = card->left(); x <= card->right(); ++x) {
            if (!isRed(panel.pixelColor(x, y)))
                continue;
            left = left < 0 ? x : left;
            right = x;
        }
        if (left < 0)
            continue;
        const QRect row(left, y, right - left + 1, 1);
        band = band && y - lastRedRow <= 3 ? band->united(row) : row;
        lastRedRow = y;
    }
    return band;
}

}  // namespace

// The real program asking the local model server, played by a fake one on loopback, as a user
// would: the hot key, a typed question, Return, and the answer streaming into the panel.
class TestAnswerProcess : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void initTestCase()
    {
        QVERIFY(m_server.isListening());
        // Only the user's questions take the scripted replies; the work the program does after an
        // answer (follow-up questions, to-dos) is told there is nothing to suggest.
        m_server.setResponder([](const RecordedRequest &request) -> std::optional<FakeResponse> {
            if (request.path() != QStringLiteral("/api/chat") || isUserQuestion(request))
                return std::nullopt;
            return ndjson({chatLine(QStringLiteral("[]"), true)});
        });
        QVERIFY(writeReturningUserSettings());
        QVERIFY(writeLocalModelSettings(m_server.baseUrl()));
        // Tall enough for an answer with all its cards.
        QSettings settings(settingsFile(), QSettings::IniFormat);
        settings.setValue(QStringLiteral("Velnora.panelWidth"), 580);
        settings.setValue(QStringLiteral("Velnora.panelHeight"), 860);
        settings.sync();
        QCOMPARE(settings.status(), QSettings::NoError);
        QDir().mkpath(QStringLiteral(VELNORA_SHOT_DIR));
        QVERIFY(m_app.start());
    }

    void aQuestionIsAnsweredAsItStreams()
    {
        m_server.enqueue(QStringLiteral("/api/chat"),
                         ndjson({})
                             .thenHeld(chatLine(QStringLiteral("Paris is the capital")))
                             .thenHeld(chatLine(QStringLiteral(" of France. It lies on the Seine,")))
                             .thenHeld(chatLine(QStringLiteral(" in the north of the country."), true)));
        QVERIFY(xdotool({QStringLiteral("key"), QStringLiteral("ctrl+shift+space")}));
        QVERIFY(waitUntil([this] { return panelShown(&m_frame); }, 10000));
        // Once the panel's dark backdrop is on screen.
        QImage shot;
        QVERIFY(waitUntil(
            [&] {
                shot = grab();
                return !shot.isNull() && lightness(shot, shot.width() / 2, shot.height() - 30) < 60;
            },
            10000));
        save(shot, "answer-before");

        QVERIFY(xdotool({QStringLiteral("type"), QStringLiteral("--delay"), QStringLiteral("40"),
                         QStringLiteral("Capital of France?")}));
        QVERIFY(xdotool({QStringLiteral("key"), QStringLiteral("Return")}));
        QVERIFY(waitUntil([this] { return m_server.heldCount() == 1; }, 15000));
        QCOMPARE(lastQuestion(chatRequests().constLast()), QStringLiteral("Capital of France?"));

        // Nothing written yet: the dots.
        QVERIFY2(waitUntil([&] { return showsThinkingDots(shot = grab()); }, 10000), "no thinking dots");
        QVERIFY(!showsAnswerText(shot));
        save(shot, "answer-thinking");

        // The first words replace the dots while the rest is still to come.
        m_server.release();
        QVERIFY2(waitUntil(
                     [&] {
                         shot = grab();
                         return showsAnswerText(shot) && !showsThinkingDots(shot);
                     },
                     10000),
                 "no streamed text");
        save(shot, "answer-during");
        m_server.release();
        m_server.release();
        const QString answer = QStringLiteral(
            "assistant: Paris is the capital of France. It lies on the Seine, in the north of the country.");
        QVERIFY2(waitUntil([&] { return storedMessages().contains(answer); }, 15000),
                 qPrintable(storedMessages().join(QLatin1Char('\n'))));
        QVERIFY(storedMessages().contains(QStringLiteral("user: Capital of France?")));
        QTest::qWait(300);
        save(grab(), "answer-after");
    }

    void aRefusedQuestionCanBeTriedAgain()
    {
        m_server.enqueue(QStringLiteral("/api/chat"),
                         FakeResponse::reply(404, "{\"error\":\"model 'llama3.2' not found, try pulling it first\"}"));
        QVERIFY(xdotool({QStringLiteral("type"), QStringLiteral("--delay"), QStringLiteral("40"),
                         QStringLiteral("And of Italy?")}));
        QVERIFY(xdotool({QStringLiteral("key"), QStringLiteral("Return")}));
        std::optional<QRect> button;
        QImage shot;
        QVERIFY2(waitUntil([&] { return (button = tryAgainButton(shot = grab())).has_value(); }, 15000),
                 "no error bubble");
        save(shot, "answer-error");
        const qsizetype refused = chatRequests().size();
        QCOMPARE(lastQuestion(chatRequests().constLast()), QStringLiteral("And of Italy?"));

        m_server.enqueue(QStringLiteral("/api/chat"), ndjson({chatLine(QStringLiteral("Rome."), true)}));
        const QPoint target = m_frame.topLeft() + button->center();
        QVERIFY(xdotool({QStringLiteral("mousemove"), QString::number(target.x()), QString::number(target.y()),
                         QStringLiteral("click"), QStringLiteral("1")}));
        QVERIFY(waitUntil([&] { return chatRequests().size() == refused + 1; }, 15000));
        QCOMPARE(lastQuestion(chatRequests().constLast()), QStringLiteral("And of Italy?"));
        QVERIFY2(waitUntil([] { return storedMessages().contains(QStringLiteral("assistant: Rome.")); }, 15000),
                 qPrintable(whatTheProgramDid()));
        QVERIFY2(waitUntil([&] { return !tryAgainButton(shot = grab()); }, 10000), "the error bubble stayed");
        save(shot, "answer-retried");
    }

    void anAnswerShowsItsCardsInOrderAndOffersReply()
    {
        QFile fixture(QString::fromLocal8Bit(qgetenv("VELNORA_TEST_DATA")) + QStringLiteral("/answer/cards.md"));
        QVERIFY(fixture.open(QIODevice::ReadOnly));
        const QString answer = QString::fromUtf8(fixture.readAll());
        m_server.enqueue(QStringLiteral("/api/chat"), ndjson({chatLine(answer, true)}));
        QVERIFY(xdotool({QStringLiteral("type"), QStringLiteral("--delay"), QStringLiteral("40"),
                         QStringLiteral("Where does the release stand?")}));
        QVERIFY(xdotool({QStringLiteral("key"), QStringLiteral("Return")}));
        QVERIFY2(waitUntil([&] { return storedMessages().contains(QStringLiteral("assistant: ") + answer); }, 15000),
                 qPrintable(whatTheProgramDid()));

        // The cards top to bottom, as the answer has them: summary, quote, note, draft.
        const QColor backdrop = grab().pixelColor(8, 60);
        QImage shot;
        QList<Tint> order;
        const QList<Tint> expected{Tint::Summary, Tint::Quote, Tint::Note, Tint::Draft};
        QList<Band> bands;
        QVERIFY2(waitUntil(
                     [&] {
                         bands = tintBands(shot = grab(), 32, backdrop);
                         order.clear();
                         for (const Band &band : bands)
                             order << band.tint;
                         return order == expected;
                     },
                     15000),
                 qPrintable(QStringLiteral("cards seen: %1").arg(order.size())));
        save(shot, "answer-cards");

        // A drag over the text under the summary raises "Reply" above it.
        const int textY = bands.first().bottom + 10 + 12;
        const QPoint from = m_frame.topLeft() + QPoint(28, textY);
        const QPoint to = m_frame.topLeft() + QPoint(150, textY);
        QVERIFY(xdotool({QStringLiteral("mousemove"), QString::number(from.x()), QString::number(from.y()),
                         QStringLiteral("mousedown"), QStringLiteral("1")}));
        for (int x = from.x() + 20; x <= to.x(); x += 20)
            QVERIFY(xdotool({QStringLiteral("mousemove"), QString::number(x), QString::number(to.y())}));
        QVERIFY(xdotool({QStringLiteral("mouseup"), QStringLiteral("1")}));
        std::optional<QRect> capsule;
        QVERIFY2(waitUntil([&] { return (capsule = replyCapsule(shot = grab())).has_value(); }, 10000),
                 "no Reply capsule");
        QVERIFY2(capsule->bottom() < textY && capsule->top() >= bands.first().top,
                 "the capsule is not just above the selection");
        save(shot, "answer-reply");

        // Reply makes the selection the context of the next question.
        const QPoint target = m_frame.topLeft() + capsule->center();
        QVERIFY(xdotool({QStringLiteral("mousemove"), QString::number(target.x()), QString::number(target.y()),
                         QStringLiteral("click"), QStringLiteral("1")}));
        m_server.enqueue(QStringLiteral("/api/chat"), ndjson({chatLine(QStringLiteral("Done."), true)}));
        QTest::qWait(300);
        QVERIFY(xdotool({QStringLiteral("type"), QStringLiteral("--delay"), QStringLiteral("40"),
                         QStringLiteral("Shorter, please.")}));
        QVERIFY(xdotool({QStringLiteral("key"), QStringLiteral("Return")}));
        QVERIFY2(waitUntil([] { return !storedContexts().isEmpty(); }, 15000), qPrintable(whatTheProgramDid()));
        const QString context = storedContexts().constLast();
        QVERIFY2(!context.isEmpty() && QStringLiteral("Here is where the open items stand:").contains(context),
                 qPrintable(context));
    }

    void cleanupTestCase()
    {
        m_app.stop();
    }

private:
    // The panel as it is on screen now; null when it could not be taken. The picture goes through
    // the test's own home: a shared temporary folder may hold another run's half-written one.
    QImage grab() const
    {
        const QString path = QDir::home().filePath(QStringLiteral("velnora-answer-screen.png"));
        if (QProcess::execute(QStringLiteral("import"), {QStringLiteral("-window"), QStringLiteral("root"), path}) != 0)
            return {};
        return QImage(path).copy(m_frame);
    }

    // For a failure message: whether the program still runs, and what the chats hold.
    QString whatTheProgramDid()
    {
        QProcess &app = m_app.process();
        const QString state = app.state() != QProcess::NotRunning ? QStringLiteral("running")
            : app.exitStatus() == QProcess::CrashExit ? QStringLiteral("crashed with signal %1").arg(app.exitCode())
                                                      : QStringLiteral("exited with %1").arg(app.exitCode());
        return QStringLiteral("the program is %1; the chats hold:\n%2")
            .arg(state, storedMessages().join(QLatin1Char('\n')));
    }

    static void save(const QImage &image, const char *name)
    {
        QVERIFY(image.save(QStringLiteral(VELNORA_SHOT_DIR "/%1.png").arg(QLatin1String(name))));
    }

    // The chat requests that asked the user's questions.
    QList<RecordedRequest> chatRequests() const
    {
        QList<RecordedRequest> chats;
        for (const RecordedRequest &request : m_server.requests()) {
            if (request.path() == QStringLiteral("/api/chat") && isUserQuestion(request))
                chats << request;
        }
        return chats;
    }

    FakeHttpServer m_server;
    AppProcess m_app;
    QRect m_frame;
};

QTEST_GUILESS_MAIN(TestAnswerProcess)
#include "tst_answerprocess.moc"
