/*
 * Checks how the read-aloud action and the stop-all action of the view model move the speech
 * service between its readings. Each test builds its own panel, in which a loopback endpoint, a
 * speech service and an engine are joined, has a question asked, and presses the action through
 * the view model instead of calling the service. The outcome is judged from three sides: the
 * service's current reading, the recorded list of changes, and the requests that reached the
 * endpoint. A press has an effect only once the answer is finished.
 */
#include "engineharness.h"
#include "fakehttpserver.h"
#include "qtsystemvoice.h"
#include "testdata.h"

#include <QJsonDocument>
#include <QJsonObject>
#include <QtTest>

namespace {

using Reading = SpeechService::Reading;

// A view model whose answers are read aloud through a loopback speech endpoint, or by the system
// voice into the test's own null sink (tests/support/with-null-audio).
struct Panel {
    Panel()
        : speech(std::make_shared<SpeechService>(SpeechService::Options{
            endpoint.baseUrl(), 60000,
            [] {
                return std::make_unique<QtSystemVoice>(QString(), QLocale(QLocale::English, QLocale::UnitedStates));
            }})),
          engine(speech)
    {
        // answered() enqueues no reply of its own, so its answer is this text, the same that the
        // speech request must carry as its input.
        engine.service->setFallback([](int) { return ScriptedReply().text(QStringLiteral("Paris.")).turnComplete(); });
        // Changes are logged as they are signalled, so a test can compare the whole sequence, even
        // a reading too short for polling to catch.
        QObject::connect(speech.get(), &SpeechService::readingChanged, speech.get(),
                         [this] { readings << speech->reading(); });
    }

    // A chat whose last answer is on the screen.
    bool answered()
    {
        engine.ask(QStringLiteral("Capital of France?"));
        return engine.waitUntilIdle() && engine.viewModel->state() == BarState::done();
    }
    bool waitFor(Reading reading)
    {
        return QTest::qWaitFor([&] { return speech->reading() == reading; }, 30000);
    }

    // These members are built in the order they are declared: the speech options read the
    // endpoint's address, and the engine is handed the speech service.
    FakeHttpServer endpoint;
    std::shared_ptr<SpeechService> speech;
    EngineHarness engine;
    QList<Reading> readings;
};

}  // namespace

class TestPanelActions : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void initTestCase()
    {
        prepareEngineTests();
    }

    void speakingWaitsForAFinishedAnswer()
    {
        Panel panel;
        // With no answer yet, this press must be ignored too; the empty list of readings below
        // covers both presses.
        panel.engine.viewModel->speakLastResponse();
        // The hold parks the reply after "Par", so the second press comes while the answer is
        // still incomplete.
        panel.engine.service->enqueue(ScriptedReply().text(QStringLiteral("Par")).hold().text(QStringLiteral("is.")));
        panel.engine.ask(QStringLiteral("Capital of France?"));
        QTRY_COMPARE(panel.engine.service->holdingCount(), 1);
        panel.engine.viewModel->speakLastResponse();
        QVERIFY(panel.readings.isEmpty());
        QVERIFY(!panel.speech->isSpeaking());
        panel.engine.service->release();
        QVERIFY(panel.engine.waitUntilIdle());
    }

    void withoutAKeyTheSystemVoiceReadsAndASecondPressStops()
    {
        Panel panel;
        QVERIFY(panel.answered());
        panel.engine.viewModel->speakLastResponse();
        QVERIFY(panel.speech->isSpeaking());
        QCOMPARE(panel.speech->reading(), Reading::SystemVoice);
        QCOMPARE(panel.speech->openAIKey(), QString());

        panel.engine.viewModel->speakLastResponse();
        QVERIFY(!panel.speech->isSpeaking());
        QCOMPARE(panel.speech->reading(), Reading::Silent);
        QVERIFY(panel.endpoint.requests().isEmpty());
    }

    void withAKeyTheVoiceNovaReadsTheAnswer()
    {
        Panel panel;
        panel.engine.settings.setOpenAIApiKey(QStringLiteral("sk-live"));
        panel.endpoint.enqueue(
            QStringLiteral("/v1/audio/speech"),
            FakeResponse::reply(200, TestData::read(QStringLiteral("speech/answer.mp3")), "audio/mpeg"));
        QVERIFY(panel.answered());
        panel.engine.viewModel->speakLastResponse();
        QVERIFY(panel.speech->isSpeaking());
        QCOMPARE(panel.speech->openAIKey(), QStringLiteral("sk-live"));
        QVERIFY(panel.waitFor(Reading::CloudVoice));
        // The list is complete only once playback has ended, since Silent is its last entry.
        QVERIFY(QTest::qWaitFor([&] { return !panel.speech->isSpeaking(); }, 30000));
        QCOMPARE(panel.readings, (QList<Reading>{Reading::Requesting, Reading::CloudVoice, Reading::Silent}));

        QCOMPARE(panel.endpoint.requests().size(), 1);
        const RecordedRequest &request = panel.endpoint.requests().first();
        QCOMPARE(request.header("Authorization"), QByteArray("Bearer sk-live"));
        const QJsonObject body = QJsonDocument::fromJson(request.body).object();
        QCOMPARE(body.value(QStringLiteral("voice")).toString(), QStringLiteral("nova"));
        QCOMPARE(body.value(QStringLiteral("input")).toString(), QStringLiteral("Paris."));
    }

    void aKeyNoHeaderCanCarryIsNeverSent()
    {
        Panel panel;
        // A CR LF inside a header value would end that header and begin another. With such a key
        // the system voice reads and the endpoint receives nothing.
        panel.engine.settings.setOpenAIApiKey(QStringLiteral("sk-live\r\nX-Other: 1"));
        QVERIFY(panel.answered());
        panel.engine.viewModel->speakLastResponse();
        QCOMPARE(panel.speech->reading(), Reading::SystemVoice);
        // Waiting for the end of the reading gives a late request time to show up before the list
        // is checked.
        QVERIFY(QTest::qWaitFor([&] { return !panel.speech->isSpeaking(); }, 30000));
        QVERIFY(panel.endpoint.requests().isEmpty());
    }

    void stopAllSilencesTheReadingAndTheDictation()
    {
        Panel panel;
        panel.engine.settings.setOpenAIApiKey(QStringLiteral("sk-live"));
        // The audio is held back, so the request stays open and the reading cannot get past
        // Requesting before everything is stopped.
        panel.endpoint.enqueue(
            FakeResponse::stream({}, 0, "audio/mpeg").thenHeld(TestData::read(QStringLiteral("speech/answer.mp3"))));
        QVERIFY(panel.answered());
        // Both are moved off the values checked after stopAll(), so that its resets can be seen.
        panel.engine.viewModel->setShowTodos(true);
        panel.engine.viewModel->setActiveMode(CommandBarViewModel::QueryMode::planning);
        panel.engine.viewModel->speakLastResponse();
        QVERIFY(QTest::qWaitFor([&] { return panel.endpoint.requests().size() == 1; }, 10000));

        panel.engine.viewModel->stopAll();
        QVERIFY(!panel.speech->isSpeaking());
        QCOMPARE(panel.speech->reading(), Reading::Silent);
        QCOMPARE(panel.engine.dictationStops, 1);
        QCOMPARE(panel.engine.viewModel->state(), BarState::done());
        QVERIFY(!panel.engine.viewModel->showTodos());
        QCOMPARE(panel.engine.viewModel->activeMode(), CommandBarViewModel::QueryMode::normal);

        // The request is given up, and what it would still have sent is not played.
        QVERIFY(QTest::qWaitFor([&] { return panel.endpoint.clientClosedCount() == 1; }, 10000));
        // The audio is let go only after the client has closed; a CloudVoice entry in the list
        // would mean it was played.
        panel.endpoint.release();
        QCOMPARE(panel.readings, (QList<Reading>{Reading::Requesting, Reading::Silent}));
    }
};

// The test class uses Q_OBJECT in a source file, so moc's output has to be included after it.
QTEST_MAIN(TestPanelActions)
#include "tst_panelactions.moc"
