#include "testdata.h"
#include "voicerecorder.h"

#include <QProcess>
#include <QTest>

// The microphone as the desktop offers it: the test's own sound server (tests/support/with-null-audio)
// records what is played into its null sink, so a sentence played there is heard as if spoken.
class TestMicrophoneDictation : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void aSentencePlayedToTheMicrophoneIsTranscribed()
    {
        VoiceRecorder recorder(VoiceRecorder::Options{{}, QLocale(QLocale::English, QLocale::UnitedStates), QString()});
        recorder.start();
        QVERIFY(QTest::qWaitFor([&] { return recorder.state() != VoiceRecorder::State::Requesting; }, 30000));
        QVERIFY2(recorder.state() == VoiceRecorder::State::Recording, qPrintable(recorder.errorMessage()));

        QProcess player;
        player.start(QStringLiteral("paplay"), {TestData::path(QStringLiteral("speech/question.wav"))});
        QVERIFY(player.waitForFinished(30000));
        QCOMPARE(player.exitCode(), 0);

        // The pause after the sentence ends the dictation.
        QVERIFY(QTest::qWaitFor([&] { return recorder.state() == VoiceRecorder::State::Idle; }, 30000));
        const QString words = recorder.transcript();
        QVERIFY2(words.contains(QStringLiteral("weather")) && words.contains(QStringLiteral("today")),
                 qPrintable(words));
    }
};

QTEST_GUILESS_MAIN(TestMicrophoneDictation)
#include "tst_microphonedictation.moc"
