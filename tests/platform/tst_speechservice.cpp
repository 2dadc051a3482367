/*
 * Runs the speech service against a loopback HTTP server and a real system voice, and follows each
 * reading through its states. A reading normally goes from Requesting to CloudVoice to Silent;
 * when the cloud request fails, one failure is reported and the system voice takes over. The
 * helper struct records every state change and failure text, so tests can check the whole path and
 * not just its end. Other tests stop a reading midway, limit the time and memory a bad reply may
 * cost, or take the sound output away.
 */
#include "compressedreplies.h"
#include "fakehttpserver.h"
#include "peakmemory.h"
#include "qtsystemvoice.h"
#include "speechservice.h"
#include "testdata.h"

#include <QJsonDocument>
#include <QJsonObject>
#include <QSignalSpy>
#include <QTest>

namespace {

using Reading = SpeechService::Reading;

// The service against a loopback speech endpoint, with the desktop's system voice speaking into the test's own
// null sink (tests/support/with-null-audio).
struct Speech {
    // Port 0 means the struct's own server; another port sends the requests elsewhere, for
    // instance to one where nothing listens. The first time limit is for a silent connection, the
    // last number for the whole request.
    explicit Speech(int timeoutMs = 60000, quint16 port = 0, int deadlineMs = 120000,
                    std::function<bool()> hasSoundOutput = {})
        : service(SpeechService::Options{
            port ? QStringLiteral("http://127.0.0.1:%1").arg(port) : server.baseUrl(), timeoutMs,
            [] { return std::make_unique<QtSystemVoice>(QString(), QLocale(QLocale::English, QLocale::UnitedStates)); },
            deadlineMs, std::move(hasSoundOutput)})
    {
        // Takes the state at the moment of each change, so short states are recorded even if no
        // wait ever sees them.
        QObject::connect(&service, &SpeechService::readingChanged, &service, [this] { readings << service.reading(); });
        QObject::connect(&service, &SpeechService::failed, &service, [this](const QString &why) { failures << why; });
    }

    // As the read-aloud action starts a reading.
    void readAloud(const QString &text = QStringLiteral("The capital of France is Paris."))
    {
        // Stopped before the list is cleared, so that a Silent caused by this stop is not counted
        // to the new reading. The failures are not cleared and add up over several readings.
        service.stop();
        readings.clear();
        service.setIsSpeaking(true);
        service.speakWithOpenAI(text, QStringLiteral("sk-test"), QStringLiteral("nova"));
    }

    // Waits for both the state and the speaking flag, since callers set the flag separately. The
    // result is false if they have not settled within 30 s.
    bool waitUntilSilent()
    {
        return QTest::qWaitFor([this] { return service.reading() == Reading::Silent && !service.isSpeaking(); }, 30000);
    }

    // Has to stay above the service: members are built in declaration order, and the service's
    // options ask the server for its address. In reverse, the service is also destroyed first,
    // while its server still exists.
    FakeHttpServer server;
    SpeechService service;
    QList<Reading> readings;
    QStringList failures;
};

FakeResponse mp3Reply()
{
    return FakeResponse::reply(200, TestData::read(QStringLiteral("speech/answer.mp3")), "audio/mpeg");
}

}  // namespace

class TestSpeechService : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void theCloudVoicePlaysTheEndpointsAudio()
    {
        Speech speech;
        // Queued before the reading starts, so the reply is ready when the request comes in.
        speech.server.enqueue(QStringLiteral("/v1/audio/speech"), mp3Reply());
        speech.readAloud();
        // No event loop has run yet, so this state is entered inside the call itself and a caller
        // can show it immediately.
        QCOMPARE(speech.service.reading(), Reading::Requesting);
        QVERIFY(QTest::qWaitFor([&] { return speech.service.reading() == Reading::CloudVoice; }, 30000));
        QVERIFY(speech.service.isSpeaking());
        QVERIFY(speech.waitUntilSilent());
        QCOMPARE(speech.readings, (QList<Reading>{Reading::Requesting, Reading::CloudVoice, Reading::Silent}));
        QVERIFY2(speech.failures.isEmpty(), qPrintable(speech.failures.join(QLatin1Char('\n'))));

        // A single request also shows that a successful reading asks only once.
        QCOMPARE(speech.server.requests().size(), 1);
        const RecordedRequest &request = speech.server.requests().first();
        QCOMPARE(request.method, QByteArray("POST"));
        QCOMPARE(request.header("Authorization"), QByteArray("Bearer sk-test"));
        QCOMPARE(request.header("Content-Type"), QByteArray("application/json"));
        // Compared as parsed objects, so the order of the fields in the body does not matter, but
        // an extra or missing field fails.
        QCOMPARE(QJsonDocument::fromJson(request.body).object(),
                 (QJsonObject{{QStringLiteral("model"), QStringLiteral("tts-1")},
                              {QStringLiteral("input"), QStringLiteral("The capital of France is Paris.")},
                              {QStringLiteral("voice"), QStringLiteral("nova")},
                              {QStringLiteral("response_format"), QStringLiteral("mp3")}}));
    }

    void anyFailureOfTheCloudVoiceReadsWithTheSystemVoice_data()
    {
        // 0 to 3 choose the failure in the test body, which needs a different server set-up for
        // each.
        QTest::addColumn<int>("kind");
        QTest::newRow("a rejected key (401, JSON)") << 0;
        QTest::newRow("a 200 reply that is not audio") << 1;
        QTest::newRow("nothing listening") << 2;
        QTest::newRow("no answer within the time-out") << 3;
    }
    void anyFailureOfTheCloudVoiceReadsWithTheSystemVoice()
    {
        QFETCH(int, kind);
        const QByteArray rejected
            = R"({"error":{"message":"Incorrect API key provided","type":"invalid_request_error"}})";
        // Only kind 3 gets the short limit of 300 ms, so the other kinds cannot pass by running
        // into a time-out. Kind 2 goes to a closed port, and nothing is queued for it because the
        // server is never asked.
        Speech speech(kind == 3 ? 300 : 60000, kind == 2 ? FakeHttpServer::closedPort() : 0);
        if (kind == 0)
            speech.server.enqueue(FakeResponse::reply(401, rejected));
        else if (kind == 1)
            speech.server.enqueue(FakeResponse::reply(200, rejected));
        else if (kind == 3)
            speech.server.enqueue(FakeResponse::stream({}, 0, "audio/mpeg").endingWith(FakeResponse::Ending::Stall));
        speech.readAloud(QStringLiteral("Paris."));
        QVERIFY(QTest::qWaitFor([&] { return speech.service.reading() == Reading::SystemVoice; }, 30000));
        QVERIFY(speech.service.isSpeaking());
        QVERIFY(speech.waitUntilSilent());
        // The cloud voice must not have started even briefly, which the recorded states would
        // show.
        QVERIFY(!speech.readings.contains(Reading::CloudVoice));
        QCOMPARE(speech.readings.last(), Reading::Silent);
        // The reading goes on with the other voice, but the reason is still reported, and only
        // once.
        QCOMPARE(speech.failures.size(), 1);
        // The failure text is passed on to listeners, so the API key must not appear in it.
        QVERIFY(!speech.failures.first().contains(QStringLiteral("sk-test")));
    }

    // A reply that cannot be decoded falls back at once, one that trickles in at its deadline, and
    // one past the cap is read no further than the cap while it arrives.
    void repliesThatCannotBePlayed_data()
    {
        QTest::addColumn<FakeResponse>("response");
        QTest::addColumn<QString>("failure");
        // Shared by both gzip rows: data that is no gzip and data that expands to 512 MiB end with
        // the same message.
        const QString undecodable = QStringLiteral("The reply could not be decoded");
        QTest::newRow("not gzip") << CompressedReplies::notGzip("audio/mpeg") << undecodable;
        QTest::newRow("a gzip bomb") << CompressedReplies::gzipBomb(512 * 1024 * 1024, "audio/mpeg") << undecodable;
        // A byte every 50 ms: never idle, never done.
        QTest::newRow("a trickle") << FakeResponse::stream(QList<QByteArray>(2000, "x"), 50, "audio/mpeg")
                                   << QStringLiteral("The request timed out.");
        // Paced, so that the server's own buffer does not swell; shared, so that it holds one piece.
        QTest::newRow("past the cap") << FakeResponse::stream(
            QList<QByteArray>(4 * SpeechService::maxAudioBytes / 65536, QByteArray(65536, 'x')), 1, "audio/mpeg")
                                      << QStringLiteral("The speech endpoint's reply holds no audio");
    }
    void repliesThatCannotBePlayed()
    {
        QFETCH(FakeResponse, response);
        QFETCH(QString, failure);
        // Short for the trickle, which takes 100 s to send all, long enough for the rest.
        Speech speech(20000, 0, QByteArray(QTest::currentDataTag()) == "a trickle" ? 1000 : 20000);
        // Stalling after the last byte keeps the server's side open, so any close counted below
        // was made by the service.
        speech.server.enqueue(response.endingWith(FakeResponse::Ending::Stall));
        PeakMemory peak;
        // False where the peak cannot be reset; the memory check is then left out while the rest
        // of the test still applies.
        const bool measured = peak.reset();
        speech.readAloud(QStringLiteral("Paris."));
        QVERIFY(QTest::qWaitFor([&] { return speech.service.reading() == Reading::SystemVoice; }, 15000));
        // Read as soon as the fallback begins, before waiting for the system voice to finish, so
        // that its later work is not counted.
        const qint64 growth = peak.growth();
        QCOMPARE(speech.failures.size(), 1);
        QVERIFY2(speech.failures.first().contains(failure), qPrintable(speech.failures.first()));
        if (measured) {
            qInfo("peak grew by %lld bytes", growth);
            // The oversized reply is four times the cap, so collecting all of it would break this
            // limit of two, while one capped buffer and some overhead fit.
            QVERIFY2(growth < 2 * SpeechService::maxAudioBytes,
                     qPrintable(QStringLiteral("peak grew by %1").arg(growth)));
        }
        QVERIFY(speech.waitUntilSilent());
        // The server learns of the closed connection through the event loop, so the count may
        // follow a little later.
        QTRY_COMPARE(speech.server.clientClosedCount(), 1);
    }

    void stopDuringTheRequestSilencesItsLateReply()
    {
        Speech speech;
        // The reply begins, but its audio is held back until release(), which keeps the request
        // open for as long as the test needs.
        speech.server.enqueue(
            FakeResponse::stream({}, 0, "audio/mpeg").thenHeld(TestData::read(QStringLiteral("speech/answer.mp3"))));
        speech.readAloud();
        // Waits until the request has arrived, so that stop() ends a request under way and not one
        // still to be sent.
        QVERIFY(QTest::qWaitFor([&] { return speech.server.requests().size() == 1; }, 10000));
        speech.service.stop();
        QCOMPARE(speech.service.reading(), Reading::Silent);
        QVERIFY(!speech.service.isSpeaking());
        // The request is given up, not left to play when it comes.
        QVERIFY(QTest::qWaitFor([&] { return speech.server.clientClosedCount() == 1; }, 10000));
        // Released only after the service has hung up. The audio must not start a voice, so the
        // states stay at Requesting and Silent.
        speech.server.release();
        QCOMPARE(speech.readings, (QList<Reading>{Reading::Requesting, Reading::Silent}));

        // The next reading is not disturbed by what was left of the first.
        speech.server.enqueue(mp3Reply());
        speech.readAloud();
        QVERIFY(QTest::qWaitFor([&] { return speech.service.reading() == Reading::CloudVoice; }, 30000));
        QVERIFY(speech.waitUntilSilent());
    }

    void stopSilencesEitherVoiceAtOnce_data()
    {
        QTest::addColumn<bool>("cloud");
        QTest::newRow("the cloud voice") << true;
        QTest::newRow("the system voice") << false;
    }
    void stopSilencesEitherVoiceAtOnce()
    {
        QFETCH(bool, cloud);
        Speech speech;
        const Reading voice = cloud ? Reading::CloudVoice : Reading::SystemVoice;
        if (cloud) {
            speech.server.enqueue(mp3Reply());
            speech.readAloud();
        } else {
            // Calling the system voice directly skips Requesting and needs neither the server nor
            // a key.
            speech.service.setIsSpeaking(true);
            speech.service.speakWithSystemVoice(QStringLiteral("A reading that is stopped before it is over."));
        }
        // Stopping makes sense only once the voice is really playing; stopped earlier, the cloud
        // case would test the request instead.
        QVERIFY(QTest::qWaitFor([&] { return speech.service.reading() == voice; }, 30000));
        speech.service.stop();
        QCOMPARE(speech.service.reading(), Reading::Silent);
        QVERIFY(!speech.service.isSpeaking());

        // What the stopped voice reports afterwards changes nothing, and a new reading runs to its
        // end.
        speech.service.setIsSpeaking(true);
        speech.service.speakWithSystemVoice(QStringLiteral("Again."));
        // The system voice takes the state over inside the call. A late report from the stopped
        // voice could push it back to Silent, and the wait below would then end too early.
        QCOMPARE(speech.service.reading(), Reading::SystemVoice);
        QVERIFY(speech.waitUntilSilent());
        // Being stopped by the user is not a failure, so nothing may be reported for either
        // reading.
        QVERIFY2(speech.failures.isEmpty(), qPrintable(speech.failures.join(QLatin1Char('\n'))));
    }

    // The test's own sound server offers an output; without one nothing could be heard, and a
    // reading ends at once with the reason instead of staying on until stopped.
    void withoutASoundOutputAReadingEndsAtOnce_data()
    {
        QTest::addColumn<bool>("cloud");
        QTest::newRow("the cloud voice") << true;
        QTest::newRow("the system voice") << false;
    }
    void withoutASoundOutputAReadingEndsAtOnce()
    {
        QFETCH(bool, cloud);
        // The last argument replaces the check for a sound output with one that finds none; the
        // other values are the defaults.
        Speech speech(60000, 0, 120000, [] { return false; });
        speech.service.setIsSpeaking(true);
        if (cloud)
            speech.service.speakWithOpenAI(QStringLiteral("Paris."), QStringLiteral("sk-test"), QStringLiteral("nova"));
        else
            speech.service.speakWithSystemVoice(QStringLiteral("Paris."));
        // Checked straight after the call, with no event loop in between, so the reading has to
        // end before the speak call returns.
        QVERIFY(!speech.service.isSpeaking());
        QCOMPARE(speech.service.reading(), Reading::Silent);
        QCOMPARE(speech.failures, QStringList{SpeechService::noSoundOutputText()});
        // Gives a request sent by mistake time to reach the server. None may arrive: the output is
        // checked before the endpoint is asked.
        QTest::qWait(100);
        QCOMPARE(speech.server.requests().size(), 0);
        QVERIFY(!speech.service.isSpeaking());
    }
};

// Network, audio and timers need an event loop but no window, so a core application is enough.
QTEST_GUILESS_MAIN(TestSpeechService)
#include "tst_speechservice.moc"
