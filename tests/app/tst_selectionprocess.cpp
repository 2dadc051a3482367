/*
 * Runs the program as a separate process beside a text window the test steers, and checks which
 * text goes out as a question's context and where an answer is pasted. Set-up starts a fake HTTP
 * server in the place of the local model, writes the settings, then starts the program and the
 * window. A test prepares text and selections, opens the panel by its shortcut, types a question
 * with xdotool and reads the context back from the request the server recorded. Server, program
 * and window are shared, so cleanup() resumes, releases and closes what a test left behind. The
 * terminal test pastes the answer left by the test before it, so the order of the tests matters.
 */
#include "desktopprobe.h"
#include "fakehttpserver.h"
#include "ollamareplies.h"

#include <QBuffer>
#include <QDir>
#include <QFile>
#include <QImage>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>
#include <QTest>

#include <csignal>

using namespace DesktopProbe;
using namespace OllamaReplies;

namespace {

// The one reply to the test's own questions. It is looked for among the stored messages and
// compared character by character with what gets pasted.
const QString kAnswer = QStringLiteral("Hello from Velnora.");

// The test's own application in front: a text window driven through its standard input, telling
// its window and its text on its output.
class FrontApp {
public:
    ~FrontApp()
    {
        // Ends the process while the strings that readLines() fills still exist. It also covers a
        // FrontApp local to a test when a failed QVERIFY returns early.
        stop();
    }

    // True only once the client has also reported its window, because activate() has nothing to
    // address before that.
    bool start(const QStringList &environment = {})
    {
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        // Splits at the first equals sign only: "A=b=c" sets A to "b=c". The pairs are laid over
        // the inherited environment, so DISPLAY and the like stay.
        for (const QString &pair : environment)
            env.insert(pair.section(QLatin1Char('='), 0, 0), pair.section(QLatin1Char('='), 1));
        m_process.setProcessEnvironment(env);
        // Errors go to the test's own error output, which leaves standard output to the JSON lines
        // that readLines() parses.
        m_process.setProcessChannelMode(QProcess::ForwardedErrorChannel);
        m_process.setReadChannel(QProcess::StandardOutput);
        QObject::connect(&m_process, &QProcess::readyReadStandardOutput, [this] { readLines(); });
        m_process.start(QStringLiteral(VELNORA_SELECTION_CLIENT), {});
        return m_process.waitForStarted(10000) && waitUntil([this] { return !m_window.isEmpty(); }, 20000);
    }

    // Closing the input gives the client an end of file to quit on; one that is still there after
    // five seconds is killed. A second call does nothing.
    void stop()
    {
        if (m_process.state() == QProcess::NotRunning)
            return;
        // A process halted by SIGSTOP cannot notice the end of its input, so without this the wait
        // would run its full five seconds and end in a kill.
        resume();
        m_process.closeWriteChannel();
        if (!m_process.waitForFinished(5000)) {
            m_process.kill();
            m_process.waitForFinished(5000);
        }
    }

    // Sends one command and waits until it was carried out.
    bool send(const QByteArray &command)
    {
        // Counted before the write, so the reply raises m_done above this value whenever it
        // arrives. No reply within ten seconds gives false.
        const int before = m_done;
        m_process.write(command + '\n');
        return waitUntil([&] { return m_done > before; }, 10000);
    }

    bool setText(const QString &text)
    {
        // QJsonDocument takes an array or an object, so the text travels as a one-element array
        // whose brackets are cut off: ["Hi"] becomes "Hi", quotes included. The JSON escapes turn
        // a line break into \n, which keeps the command on one line.
        return send("text " + QJsonDocument(QJsonArray{text}).toJson(QJsonDocument::Compact).mid(1).chopped(1));
    }

    // In front, with the keyboard.
    bool activate()
    {
        // The id is checked again after xdotool returns, since the shortcut pressed next must find
        // this window in front.
        return xdotool({QStringLiteral("windowactivate"), QStringLiteral("--sync"), m_window})
            && waitUntil([this] { return activeWindowId() == m_window.toULongLong(); }, 10000);
    }

    // Halts the client without closing it: it still owns its selection but can answer nobody who
    // asks for it.
    void pause()
    {
        ::kill(pid_t(m_process.processId()), SIGSTOP);
        m_paused = true;
    }

    // Harmless without a pause before it, which lets cleanup() and stop() call it regardless.
    void resume()
    {
        if (m_paused)
            ::kill(pid_t(m_process.processId()), SIGCONT);
        m_paused = false;
    }

    // The text last reported, not one fetched now, so a caller expecting a change has to wait for
    // it.
    QString text() const
    {
        return m_text;
    }

private:
    static quint64 activeWindowId()
    {
        // Output that is no number converts to 0.
        return run(QStringLiteral("xdotool"), {QStringLiteral("getactivewindow")}).trimmed().toULongLong();
    }

    void readLines()
    {
        // Half a line stays in the buffer until the rest of it arrives.
        while (m_process.canReadLine()) {
            // A line that is not a JSON object yields an empty one and so changes nothing.
            const QJsonObject said = QJsonDocument::fromJson(m_process.readLine()).object();
            if (said.contains(QStringLiteral("window")))
                m_window = said.value(QStringLiteral("window")).toString();
            if (said.contains(QStringLiteral("text")))
                m_text = said.value(QStringLiteral("text")).toString();
            // Handled after the text, so when one line carries both, m_text is already current by
            // the time send() sees the count rise.
            if (said.contains(QStringLiteral("done")))
                ++m_done;
        }
    }

    QProcess m_process;
    // The id as decimal text, the form xdotool takes as an argument; empty until the client has
    // reported it.
    QString m_window;
    QString m_text;
    int m_done = 0;
    bool m_paused = false;
};

// Another client that owns a selection, as xclip does, until it loses it or is stopped.
class SelectionHolder {
public:
    ~SelectionHolder()
    {
        stop();
    }

    // One holder owns one selection at a time, and a new call gives up the former one. True means
    // that a second xclip has read the very same bytes back, so the ownership is in force before
    // the test goes on.
    bool hold(const QString &selection, const QByteArray &data, const QString &type = {})
    {
        stop();
        // With -quiet xclip stays in the foreground instead of forking away, so m_process remains
        // the owner and stop() can end it.
        QStringList arguments{QStringLiteral("-quiet"), QStringLiteral("-selection"), selection, QStringLiteral("-i")};
        if (!type.isEmpty())
            arguments << QStringLiteral("-t") << type;
        m_process.setProcessChannelMode(QProcess::ForwardedErrorChannel);
        m_process.start(QStringLiteral("xclip"), arguments);
        if (!m_process.waitForStarted(10000))
            return false;
        m_process.write(data);
        // xclip reads its input to the end before it offers the selection, so the channel has to
        // be closed.
        m_process.closeWriteChannel();
        return waitUntil([&] { return read(selection, type) == data; }, 10000);
    }

    void stop()
    {
        if (m_process.state() == QProcess::NotRunning)
            return;
        // The selection loses its owner together with the process. An xclip that had already lost
        // it to another client has exited by itself, which the check above covers.
        m_process.kill();
        m_process.waitForFinished(5000);
    }

    // A selection's contents as another client reads them.
    static QByteArray read(const QString &selection, const QString &type = {})
    {
        QProcess xclip;
        QStringList arguments{QStringLiteral("-o"), QStringLiteral("-selection"), selection};
        if (!type.isEmpty())
            arguments << QStringLiteral("-t") << type;
        xclip.start(QStringLiteral("xclip"), arguments);
        // A missing owner, a type not on offer and a timeout all read as empty.
        if (!xclip.waitForFinished(10000) || xclip.exitCode() != 0)
            return {};
        return xclip.readAllStandardOutput();
    }

private:
    QProcess m_process;
};

bool panelActive()
{
    // xdotool chains the two commands: the window found by the first is the one whose title the
    // second prints.
    return run(QStringLiteral("xdotool"), {QStringLiteral("getactivewindow"), QStringLiteral("getwindowname")})
               .trimmed()
        == QStringLiteral("Velnora");
}

}  // namespace

// The real program with another application in front: its selected text becomes the context of
// the question, and an answer goes back into it.
class TestSelectionProcess : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void initTestCase()
    {
        QVERIFY(m_server.isListening());
        // Only chat requests get a scripted reply. The match on "Question " is why each question
        // typed by a test starts with that word.
        m_server.setResponder([](const RecordedRequest &request) -> std::optional<FakeResponse> {
            if (request.path() != QStringLiteral("/api/chat"))
                return std::nullopt;
            // The questions the test asks get the answer; the work after an answer, nothing to suggest.
            if (lastQuestion(request).contains(QStringLiteral("Question ")))
                return answer(kAnswer);
            return answer(QStringLiteral("[]"));
        });
        // Both settings are in place before the program starts, and the second points its local
        // model at the fake server.
        QVERIFY(writeReturningUserSettings());
        QVERIFY(writeLocalModelSettings(m_server.baseUrl()));
        QDir().mkpath(QStringLiteral(VELNORA_SHOT_DIR));
        QVERIFY(m_app.start());
        QVERIFY(m_front.start());
    }

    void cleanupTestCase()
    {
        m_front.stop();
        m_app.stop();
    }

    void cleanup()
    {
        // A failure in the hung-owner test returns before its own resume, and a halted window
        // would then stall the tests after it.
        m_front.resume();
        m_primary.stop();
        m_clipboard.stop();
        // The same shortcut opens and closes the panel, so it is pressed only while the panel is
        // shown.
        if (panelShown()) {
            xdotool({QStringLiteral("key"), QStringLiteral("ctrl+shift+space")});
            QVERIFY(waitUntil([] { return !panelShown(); }, 10000));
        }
    }

    void theSelectionOfTheWindowInFrontBecomesTheContext()
    {
        const QString selected = QStringLiteral("The quick brown fox jumps over the lazy dog.");
        QVERIFY(m_front.setText(selected));
        QVERIFY(m_front.send("select"));
        QVERIFY(m_front.activate());
        // Fixes the starting point: the text can be read from PRIMARY before the panel is
        // involved, so a later mismatch is not the window's doing.
        QCOMPARE(QString::fromUtf8(SelectionHolder::read(QStringLiteral("primary"))), selected);
        openPanel();
        saveScreenshot("selection-context");
        QCOMPARE(askAndReadContext(QStringLiteral("Question one")), selected);
        saveScreenshot("selection-answered");
    }

    void aLeftoverSelectionOfAnotherWindowIsNotTaken()
    {
        QVERIFY(m_front.setText(QStringLiteral("Nothing selected here.")));
        QVERIFY(m_front.send("deselect"));
        // Taken after the deselect, so PRIMARY has contents that do not belong to the window in
        // front. Were they used, "stale words" would come back as the context.
        QVERIFY(m_primary.hold(QStringLiteral("primary"), "stale words"));
        QVERIFY(m_clipboard.hold(QStringLiteral("clipboard"), "kept on the clipboard"));
        QVERIFY(m_front.activate());
        openPanel();
        // A question that failed to go out returns a text in parentheses, so it cannot pass for an
        // empty context.
        QCOMPARE(askAndReadContext(QStringLiteral("Question two")), QString());
        // Ctrl+C copied nothing, and the clipboard was left alone.
        QCOMPARE(SelectionHolder::read(QStringLiteral("clipboard")), QByteArray("kept on the clipboard"));
    }

    void aCopyTakesTheSelectionAndTheClipboardKeepsItsImage()
    {
        QImage picture(48, 32, QImage::Format_RGB32);
        picture.fill(QColor(200, 60, 40));
        QByteArray png;
        {
            // The block closes the buffer before the bytes are used.
            QBuffer buffer(&png);
            buffer.open(QIODevice::WriteOnly);
            QVERIFY(picture.save(&buffer, "PNG"));
        }
        const QString selected = QStringLiteral("Copied by the keys.");
        QVERIFY(m_front.setText(selected));
        QVERIFY(m_front.send("select-quietly"));
        // PRIMARY is another client's, so only a copy can tell the selection.
        QVERIFY(m_primary.hold(QStringLiteral("primary"), "stale words"));
        QVERIFY(m_clipboard.hold(QStringLiteral("clipboard"), png, QStringLiteral("image/png")));
        QVERIFY(m_front.activate());
        openPanel();
        QCOMPARE(askAndReadContext(QStringLiteral("Question three")), selected);
        // TARGETS lists the types on offer. Text left behind by the copy would fail here, and a
        // changed picture in the next comparison.
        QVERIFY(SelectionHolder::read(QStringLiteral("clipboard"), QStringLiteral("TARGETS")).contains("image/png"));
        QCOMPARE(SelectionHolder::read(QStringLiteral("clipboard"), QStringLiteral("image/png")), png);
    }

    void insertAtCursorTypesTheAnswerIntoTheWindowInFront()
    {
        // Starts from an empty text, so the window must end up with exactly the answer and nothing
        // else.
        QVERIFY(m_front.setText(QString()));
        QVERIFY(m_front.activate());
        openPanel();
        askAndReadContext(QStringLiteral("Question four"));
        QVERIFY(xdotool({QStringLiteral("key"), QStringLiteral("ctrl+i")}));
        QVERIFY(waitUntil([] { return !panelShown(); }, 10000));
        QVERIFY2(waitUntil([this] { return m_front.text() == kAnswer; }, 10000), qPrintable(m_front.text()));
    }

    // xterm reads Ctrl+V as a control character: it pastes PRIMARY on Shift+Insert.
    void aTerminalGetsTheTerminalsPasteKeys()
    {
        const QString pasted = QDir::home().filePath(QStringLiteral("pasted.txt"));
        QProcess terminal;
        // Without line editing, cat writes out each pasted character as it comes.
        terminal.start(QStringLiteral("xterm"),
                       {QStringLiteral("-geometry"), QStringLiteral("60x10+40+40"), QStringLiteral("-e"),
                        QStringLiteral("sh"), QStringLiteral("-c"),
                        QStringLiteral("stty -icanon -echo; exec cat > '%1'").arg(pasted)});
        QVERIFY(terminal.waitForStarted(10000));
        QString window;
        // The id is kept as xdotool prints it and compared as text below, which needs the search
        // to find a single xterm.
        QVERIFY(waitUntil(
            [&] {
                window = run(QStringLiteral("xdotool"),
                             {QStringLiteral("search"), QStringLiteral("--class"), QStringLiteral("XTerm")})
                             .trimmed();
                return !window.isEmpty();
            },
            15000));
        QVERIFY(xdotool({QStringLiteral("windowactivate"), QStringLiteral("--sync"), window}));
        openPanel();
        // The chat still ends in the answer of the question before.
        QVERIFY(xdotool({QStringLiteral("key"), QStringLiteral("ctrl+i")}));
        QVERIFY(waitUntil([] { return !panelShown(); }, 10000));
        QVERIFY(waitUntil(
            [&] { return run(QStringLiteral("xdotool"), {QStringLiteral("getactivewindow")}).trimmed() == window; },
            10000));
        // Opens the file anew on each poll; one that does not exist yet counts as empty.
        const auto written = [&pasted] {
            QFile file(pasted);
            return file.open(QIODevice::ReadOnly) ? QString::fromUtf8(file.readAll()) : QString();
        };
        // Waits for the length alone, 19 characters, and leaves the contents to QCOMPARE, which
        // prints both texts when they differ.
        QVERIFY(waitUntil([&] { return written().size() >= kAnswer.size(); }, 10000));
        QCOMPARE(written(), kAnswer);
        terminal.terminate();
        QVERIFY(terminal.waitForFinished(15000));
    }

    // An owner that never answers costs its bound: the panel opens all the same, without its text.
    void aHungOwnerDoesNotHoldThePanelBack()
    {
        QVERIFY(m_front.setText(QStringLiteral("Selected by a hung window.")));
        QVERIFY(m_front.send("select"));
        QVERIFY(m_front.activate());
        // Comes after the commands and the activation, since send() waits for replies a halted
        // process cannot give.
        m_front.pause();
        QVERIFY(xdotool({QStringLiteral("key"), QStringLiteral("ctrl+shift+space")}));
        // One ten-second limit covers both showing and focus, tighter than openPanel(), which
        // allows ten seconds for each.
        QVERIFY(waitUntil([] { return panelShown() && panelActive(); }, 10000));
        QCOMPARE(askAndReadContext(QStringLiteral("Question five")), QString());
        m_front.resume();
    }

    // Neither PRIMARY nor a copy tells it: the focused text's selection on the accessibility bus does.
    void aSelectionIsReadOverTheAccessibilityBus()
    {
        // The desktop's accessibility bus, as a session that offers it runs it.
        QVERIFY(!run(QStringLiteral("gdbus"),
                     {QStringLiteral("call"), QStringLiteral("--session"), QStringLiteral("--dest"),
                      QStringLiteral("org.a11y.Bus"), QStringLiteral("--object-path"), QStringLiteral("/org/a11y/bus"),
                      QStringLiteral("--method"), QStringLiteral("org.a11y.Bus.GetAddress")})
                     .isEmpty());
        // A client of its own, because the variable has to be in the environment when the process
        // starts and m_front runs without it.
        FrontApp accessible;
        QVERIFY(accessible.start({QStringLiteral("QT_LINUX_ACCESSIBILITY_ALWAYS_ON=1")}));
        const QString selected = QStringLiteral("Told by the accessibility bus.");
        QVERIFY(accessible.setText(selected));
        QVERIFY(accessible.send("no-copy"));
        QVERIFY(accessible.send("select-quietly"));
        QVERIFY(m_primary.hold(QStringLiteral("primary"), "stale words"));
        QVERIFY(accessible.activate());
        openPanel();
        QCOMPARE(askAndReadContext(QStringLiteral("Question six")), selected);
    }

private:
    void openPanel()
    {
        QVERIFY(xdotool({QStringLiteral("key"), QStringLiteral("ctrl+shift+space")}));
        QVERIFY(waitUntil([this] { return panelShown(&m_frame); }, 10000));
        // Being shown is not enough: until the panel has the focus, typed keys would go to the
        // window behind it.
        QVERIFY(waitUntil(panelActive, 10000));
    }

    // Asks a question in the panel; the context it was sent with, empty for none.
    QString askAndReadContext(const QString &question)
    {
        // Only requests from this index on are searched, so those of earlier questions cannot
        // match.
        const qsizetype before = m_server.requests().size();
        if (!xdotool({QStringLiteral("type"), QStringLiteral("--delay"), QStringLiteral("30"), question})
            || !xdotool({QStringLiteral("key"), QStringLiteral("Return")}))
            return QStringLiteral("(not typed)");
        std::optional<QString> sent;
        waitUntil(
            [&] {
                for (qsizetype i = before; i < m_server.requests().size(); ++i) {
                    // Compares the end, since any context stands in front of the question.
                    const QString content = lastQuestion(m_server.requests().at(i));
                    if (content.endsWith(question))
                        sent = content;
                }
                return sent.has_value();
            },
            15000);
        if (!sent)
            return QStringLiteral("(not asked)");
        waitUntil([] { return storedMessages().contains(QStringLiteral("assistant: ") + kAnswer); }, 15000);
        const QString prefix = QStringLiteral("Context:\n");
        const QString suffix = QStringLiteral("\n\nQuery: ") + question;
        // A message without this frame was sent with no context. With "abc" and "Question one" the
        // message has 33 characters: 9 of prefix, 3 of context and 21 of suffix, so mid(9, 3)
        // gives "abc".
        if (!sent->startsWith(prefix) || !sent->endsWith(suffix))
            return QString();
        return sent->mid(prefix.size(), sent->size() - prefix.size() - suffix.size());
    }

    // Once the panel's dark backdrop is on screen.
    void saveScreenshot(const char *name)
    {
        const QString path = QDir::home().filePath(QStringLiteral("selection-screen.png"));
        QImage shot;
        QVERIFY(waitUntil(
            [&] {
                // The panel may still be taking its height.
                if (!panelShown(&m_frame)
                    || QProcess::execute(QStringLiteral("import"),
                                         {QStringLiteral("-window"), QStringLiteral("root"), path}))
                    return false;
                // The picture covers the whole root window and is cut down to the panel's frame as
                // last measured. For a frame of 600 by 400, the pixel tested next is (300, 370).
                shot = QImage(path).copy(m_frame);
                return !shot.isNull() && shot.pixelColor(shot.width() / 2, shot.height() - 30).lightness() < 60;
            },
            30000));
        QVERIFY(shot.save(QStringLiteral(VELNORA_SHOT_DIR "/%1.png").arg(QLatin1String(name))));
    }

    // Declared first and so destroyed last, after the program that talks to it.
    FakeHttpServer m_server;
    AppProcess m_app;
    FrontApp m_front;
    SelectionHolder m_primary;
    SelectionHolder m_clipboard;
    QRect m_frame;
};

// No GUI application is needed here, as the windows belong to other processes.
QTEST_GUILESS_MAIN(TestSelectionProcess)
#include "tst_selectionprocess.moc"
