/*
 * Runs the voice recorder on a spoken WAV file and checks its states, its transcript and how often
 * it opens an audio source. Dictation hands the recorder a factory for that source and logs each
 * state and transcript it signals; the tests press start and stop and then compare the logs.
 * Recognition goes on while the event loop runs, so tests wait for a state with waitFor, while
 * effects that must be immediate are checked straight after the call.
 */
#include "microphonecapture.h"
#include "testdata.h"
#include "voicerecorder.h"
#include "wavfilecapture.h"

#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>

namespace {

// A recorder fed the spoken fixture instead of the microphone, counting the audio sources it opens.
struct Dictation {
    // The factory counts its calls, so `sources` tells how often the recorder went as far as
    // opening audio. An empty `modelRoot` is the default, with which the tests that recognise
    // speech run.
    explicit Dictation(const QLocale &locale = QLocale(QLocale::English, QLocale::UnitedStates),
                       QString modelRoot = QString())
        : recorder(VoiceRecorder::Options{[this] {
                                              ++sources;
                                              return std::make_unique<WavFileCapture>(
                                                  TestData::path(QStringLiteral("speech/question.wav")));
                                          },
                                          locale, std::move(modelRoot)})
    {
        QObject::connect(&recorder, &VoiceRecorder::transcriptChanged, &recorder,
                         [this] { transcripts << recorder.transcript(); });
        QObject::connect(&recorder, &VoiceRecorder::stateChanged, &recorder, [this] { states << recorder.state(); });
    }

    // Runs the event loop until the recorder is in `state`, for up to 30 seconds, and returns at
    // once if it already is. Waiting for Idle right after start() therefore works only because
    // start() has already left Idle.
    bool waitFor(VoiceRecorder::State state)
    {
        return QTest::qWaitFor([&] { return recorder.state() == state; }, 30000);
    }

    // Declared before the recorder, whose callbacks write to these: they are ready before it is
    // built and outlive it.
    int sources = 0;
    QStringList transcripts;
    QList<VoiceRecorder::State> states;
    VoiceRecorder recorder;
};

using State = VoiceRecorder::State;

}  // namespace

class TestVoiceRecorder : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void aSpokenSentenceGrowsTheTranscriptUntilItsEnd()
    {
        Dictation dictation;
        dictation.recorder.start();
        // start() moves to Requesting before it returns; Recording follows only once the event
        // loop runs.
        QCOMPARE(dictation.recorder.state(), State::Requesting);
        QVERIFY(dictation.waitFor(State::Recording));
        // Nobody calls stop() here: the end of the file's audio alone has to bring the recorder
        // back to Idle.
        QVERIFY(dictation.waitFor(State::Idle));

        QCOMPARE(dictation.sources, 1);
        QCOMPARE(dictation.states, (QList<State>{State::Requesting, State::Recording, State::Idle}));
        // Only two words are looked for, so small differences in the rest of the recognised
        // sentence do not matter.
        const QString words = dictation.recorder.transcript();
        QVERIFY2(words.contains(QStringLiteral("weather")) && words.contains(QStringLiteral("today")),
                 qPrintable(words));
        // Partial results came before the last one, each a beginning of the sentence heard so far.
        QVERIFY2(dictation.transcripts.size() >= 3, qPrintable(dictation.transcripts.join(QStringLiteral(" | "))));
        QCOMPARE(dictation.transcripts.last(), words);

        // The transcript stays until the next dictation starts.
        dictation.recorder.stop();
        QCOMPARE(dictation.recorder.transcript(), words);
        // Starting clears the old transcript at once, before anything new has been heard.
        dictation.recorder.start();
        QCOMPARE(dictation.recorder.transcript(), QString());
        QVERIFY(dictation.waitFor(State::Idle));
    }

    void aSecondPressWhileStartingOpensNoSecondSource()
    {
        Dictation dictation;
        dictation.recorder.start();
        // Pressed again while Requesting, and below once more while Recording; neither may call
        // the factory again or restart the dictation.
        dictation.recorder.start();
        QVERIFY(dictation.waitFor(State::Recording));
        dictation.recorder.start();
        dictation.recorder.stop();
        QCOMPARE(dictation.sources, 1);
        // stop() reaches Idle before it returns, so there is nothing to wait for.
        QCOMPARE(dictation.recorder.state(), State::Idle);
    }

    void stopWhileStartingKeepsTheAudioClosed()
    {
        Dictation dictation;
        dictation.recorder.start();
        dictation.recorder.stop();
        QCOMPARE(dictation.recorder.state(), State::Idle);
        // The recogniser answers the dropped start before this one: had it opened its audio, there
        // would be two sources.
        dictation.recorder.start();
        QVERIFY(dictation.waitFor(State::Recording));
        QCOMPARE(dictation.sources, 1);
        dictation.recorder.stop();
        // The dropped start must not have shown up as Recording even briefly, which the log of
        // states would reveal.
        QCOMPARE(dictation.states.count(State::Recording), 1);
    }

    void stopOnARecorderThatNeverStartedStaysIdle()
    {
        Dictation dictation;
        dictation.recorder.stop();
        QCOMPARE(dictation.recorder.state(), State::Idle);
        QCOMPARE(dictation.recorder.errorMessage(), QString());
        // The log is empty, so the needless stop() did not even signal a change.
        QVERIFY(dictation.states.isEmpty());
    }

    void withoutAModelTheRecognizerIsUnavailable_data()
    {
        QTest::addColumn<QLocale>("locale");
        QTest::addColumn<bool>("emptyModelRoot");
        QTest::newRow("a language without a model") << QLocale(QLocale::German, QLocale::Germany) << false;
        QTest::newRow("English, the model not installed") << QLocale(QLocale::English, QLocale::UnitedStates) << true;
    }
    void withoutAModelTheRecognizerIsUnavailable()
    {
        QFETCH(QLocale, locale);
        QFETCH(bool, emptyModelRoot);
        // A fresh directory without any model in it. It is declared before the dictation and so is
        // removed only after the recorder is gone.
        QTemporaryDir empty;
        Dictation dictation(locale, emptyModelRoot ? empty.path() : QString());
        dictation.recorder.start();
        // The error is there when start() returns, and the factory was never called: the model is
        // looked for before any audio is opened.
        QCOMPARE(dictation.recorder.state(), State::Error);
        QCOMPARE(dictation.recorder.errorMessage(), QStringLiteral("Speech recognizer unavailable"));
        QCOMPARE(dictation.sources, 0);
    }

    void theCLocaleDictatesEnglish()
    {
        // The C locale names no language of its own, so getting as far as Recording shows that it
        // is given the English model.
        Dictation dictation(QLocale::c());
        dictation.recorder.start();
        QVERIFY(dictation.waitFor(State::Recording));
        dictation.recorder.stop();
    }

    // Run without a sound server: there is no input device to record from.
    void withoutAMicrophoneTheErrorSaysSoAndAnotherTryWorks()
    {
        int tries = 0;
        // The recorder asks the factory for a new source at each start, so the first try gets the
        // real microphone and the second the file. `tries` is captured by reference and has to
        // outlive the recorder.
        VoiceRecorder recorder(VoiceRecorder::Options{[&tries]() -> std::unique_ptr<AudioCapture> {
                                                          if (++tries == 1)
                                                              return std::make_unique<MicrophoneCapture>();
                                                          return std::make_unique<WavFileCapture>(
                                                              TestData::path(QStringLiteral("speech/question.wav")));
                                                      },
                                                      QLocale(QLocale::English, QLocale::UnitedStates), QString()});
        recorder.start();
        QVERIFY(QTest::qWaitFor([&] { return recorder.state() == State::Error; }, 30000));
        QVERIFY2(recorder.errorMessage().startsWith(QStringLiteral("No microphone is available")),
                 qPrintable(recorder.errorMessage()));

        // Started straight from Error, with no stop() in between; the old message has to be gone
        // by the time it records.
        recorder.start();
        QVERIFY(QTest::qWaitFor([&] { return recorder.state() == State::Recording; }, 30000));
        QCOMPARE(recorder.errorMessage(), QString());
        recorder.stop();
    }
};

QTEST_GUILESS_MAIN(TestVoiceRecorder)
#include "tst_voicerecorder.moc"
