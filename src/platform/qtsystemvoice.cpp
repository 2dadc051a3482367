/*
 * Speaks text through Qt TextToSpeech on a worker thread. The public say() and stop() only pass
 * calls to Engine, which lives on that thread and alone touches the synthesizer. Engine keeps at
 * most one utterance being spoken and one pending, and moves from one to the other when the
 * synthesizer reports a change of state. Results travel back through report(), which emits
 * finished() on the voice's own thread.
 */
#include "qtsystemvoice.h"

#include "voicelocale.h"

#include <QPointer>
#include <QTextToSpeech>

#include <memory>
#include <optional>

// The synthesizer's side, on the voice's thread. A new text waits until the synthesizer has
// settled from the one it stops, so that the old text's end is never taken for the new one's.
class QtSystemVoice::Engine : public QObject {
public:
    Engine(QtSystemVoice *voice, QString engineName, QLocale locale)
        : m_voice(voice), m_engineName(std::move(engineName)), m_locale(std::move(locale))
    {}

    void say(const QString &text, quint64 utterance)
    {
        if (!ensureSynthesizer(utterance))
            return;
        // The interrupted utterance is reported at once, without an error. The exchange empties
        // m_speaking, so the later change of state cannot report it a second time.
        if (m_speaking)
            report(*std::exchange(m_speaking, std::nullopt), QString());
        m_pending = Pending{text, utterance};
        // The pending text and m_stopping must both be set before stop(), because an engine may
        // signal Ready from inside that call.
        if (m_tts->state() == QTextToSpeech::Speaking || m_tts->state() == QTextToSpeech::Paused) {
            m_stopping = true;
            m_tts->stop();
            return;
        }
        sayPending();
    }

    void stop()
    {
        m_pending.reset();
        if (m_speaking)
            report(*std::exchange(m_speaking, std::nullopt), QString());
        if (m_tts && (m_tts->state() == QTextToSpeech::Speaking || m_tts->state() == QTextToSpeech::Paused)) {
            m_stopping = true;
            m_tts->stop();
        }
    }

private:
    struct Pending {
        QString text;
        quint64 utterance;
    };

    // Makes the synthesizer on first use, so that it is created on the worker thread. On failure
    // it reports the utterance itself, and the caller has only to return.
    bool ensureSynthesizer(quint64 utterance)
    {
        if (m_tts)
            return true;
        QString name = m_engineName;
        if (name.isEmpty() && QTextToSpeech::availableEngines().contains(QStringLiteral("speechd")))
            name = QStringLiteral("speechd");
        m_tts = name.isEmpty() ? std::make_unique<QTextToSpeech>() : std::make_unique<QTextToSpeech>(name);
        if (m_tts->state() == QTextToSpeech::Error) {
            const QString error = m_tts->errorString();
            // A synthesizer that failed is thrown away, so the next say() tries to make a new one.
            m_tts.reset();
            report(utterance, error.isEmpty() ? QStringLiteral("No system voice is available.") : error);
            return false;
        }
        // The locale is set before the voices are listed, because availableVoices() answers for
        // the current locale. When no locale fits, the engine keeps its own locale and voice.
        if (const std::optional<QLocale> locale = VoiceLocale::choose(m_locale, m_tts->availableLocales())) {
            m_tts->setLocale(*locale);
            const QList<QVoice> voices = m_tts->availableVoices();
            if (!voices.isEmpty())
                m_tts->setVoice(voices.first());
        }
        m_tts->setRate(QtSystemVoice::rate);
        m_tts->setPitch(0.0);
        // Connected last, so state changes during the setup above do not reach stateChanged().
        connect(m_tts.get(), &QTextToSpeech::stateChanged, this, &Engine::stateChanged);
        return true;
    }

    void sayPending()
    {
        // Needs a pending text, which both callers make sure of. m_speaking is set before say() so
        // that a change of state during the call finds it.
        const Pending next = *std::exchange(m_pending, std::nullopt);
        m_speaking = next.utterance;
        m_tts->say(next.text);
    }

    void stateChanged(QTextToSpeech::State state)
    {
        if (state == QTextToSpeech::Error) {
            // An error also ends a stop in progress; if the flag stayed set, the end of a later
            // text would be mistaken for that of the stopped one.
            m_stopping = false;
            const QString error
                = m_tts->errorString().isEmpty() ? QStringLiteral("The system voice failed.") : m_tts->errorString();
            if (m_speaking)
                report(*std::exchange(m_speaking, std::nullopt), error);
            if (m_pending)
                report(std::exchange(m_pending, std::nullopt)->utterance, error);
            return;
        }
        if (state != QTextToSpeech::Ready)
            return;
        // This Ready belongs to a text that was stopped and already reported. With say(A, 1) and
        // then say(B, 2) while A is spoken, 1 is reported at once, this Ready starts B, and the
        // next one reports 2.
        if (m_stopping) {
            m_stopping = false;
            if (m_pending)
                sayPending();
            return;
        }
        if (m_speaking)
            report(*std::exchange(m_speaking, std::nullopt), QString());
    }

    void report(quint64 utterance, const QString &error)
    {
        // The voice is the context object, so the signal is emitted on its thread, and a call
        // still queued when the voice is destroyed is dropped.
        QMetaObject::invokeMethod(
            m_voice, [voice = m_voice, utterance, error] { Q_EMIT voice->finished(utterance, error); },
            Qt::QueuedConnection);
    }

    // Outlives this object, since the voice's destructor waits for the thread to end.
    QtSystemVoice *m_voice;
    QString m_engineName;
    QLocale m_locale;
    std::unique_ptr<QTextToSpeech> m_tts;
    std::optional<Pending> m_pending;
    std::optional<quint64> m_speaking;
    // True from a stop sent to the synthesizer until the Ready or Error that follows it.
    bool m_stopping = false;
};

QtSystemVoice::QtSystemVoice(const QString &engine, const QLocale &locale, QObject *parent) : SystemVoice(parent)
{
    // Made without a parent, because an object with a parent cannot be moved to another thread.
    m_engine = new Engine(this, engine, locale);
    m_engine->moveToThread(&m_thread);
    // Deletes the engine, and the synthesizer with it, on the worker thread as that ends.
    connect(&m_thread, &QThread::finished, m_engine, &QObject::deleteLater);
    m_thread.setObjectName(QStringLiteral("system voice"));
    m_thread.start();
}

QtSystemVoice::~QtSystemVoice()
{
    QMetaObject::invokeMethod(m_engine, [engine = m_engine] { engine->stop(); });
    m_thread.quit();
    // Destroying a QThread that still runs aborts the program, so the end of the thread is awaited
    // here.
    m_thread.wait();
}

void QtSystemVoice::say(const QString &text, quint64 utterance)
{
    // Called from outside the worker thread, this queues the lambda and returns at once; queued
    // calls run in the order they were made.
    QMetaObject::invokeMethod(m_engine, [engine = m_engine, text, utterance] { engine->say(text, utterance); });
}

void QtSystemVoice::stop()
{
    QMetaObject::invokeMethod(m_engine, [engine = m_engine] { engine->stop(); });
}
