#pragma once

#include "audiocapture.h"

#include <QLocale>
#include <QObject>
#include <QString>
#include <QThread>

#include <functional>
#include <memory>
#include <optional>

class DictationWorker;

// Turns the user's speech into text for the chat input: the microphone's audio goes to an offline
// recogniser (pocketsphinx with the language's model) on a thread of its own, and the growing
// transcript is published as the user speaks. A pause after speech, the end of the audio or a
// failure of the audio ends a dictation; stop() ends it at once. There is no permission to ask
// for: `requesting` lasts while the recogniser loads. Lives on the GUI thread.
class VoiceRecorder : public QObject {
    Q_OBJECT
    Q_PROPERTY(State state READ state NOTIFY stateChanged)
    Q_PROPERTY(QString errorMessage READ errorMessage NOTIFY stateChanged)
    Q_PROPERTY(QString transcript READ transcript NOTIFY transcriptChanged)

public:
    // In `Error`, errorMessage holds the text shown to the user.
    enum class State { Error, Idle, Requesting, Recording };
    Q_ENUM(State)

    using CaptureFactory = std::function<std::unique_ptr<AudioCapture>()>;

    struct Options {
        // The audio to transcribe; the default microphone when not set.
        CaptureFactory makeCapture;
        // The language dictated.
        QLocale locale = QLocale::system();
        // Where the recogniser's models are installed.
        QString modelRoot;
    };

    explicit VoiceRecorder(QObject *parent = nullptr);
    explicit VoiceRecorder(Options options, QObject *parent = nullptr);
    ~VoiceRecorder() override;

    State state() const
    {
        return m_state;
    }
    QString errorMessage() const
    {
        return m_errorMessage;
    }
    // The best transcription of the current or the last dictation.
    QString transcript() const
    {
        return m_transcript;
    }

    // Begins a dictation from `Idle` or `Error`, clearing the transcript; the outcome arrives
    // through state. In any other state it does nothing, so a second press never opens a second
    // audio source.
    Q_INVOKABLE void start();
    // Ends the dictation and returns to `Idle`, keeping the transcript; a dictation still starting
    // never opens its audio. Any state.
    Q_INVOKABLE void stop();

Q_SIGNALS:
    void stateChanged();
    void transcriptChanged();

private:
    void setState(State state, const QString &message = QString());
    void setTranscript(const QString &text);
    void recogniserReady(quint64 id);
    void recogniserUnavailable(quint64 id, const QString &reason);
    void releaseCapture();

    Options m_options;
    std::optional<QString> m_modelFolder;  // none: no recogniser for the language
    State m_state = State::Idle;
    QString m_errorMessage;
    QString m_transcript;
    // Each dictation takes the next number, and so does each stop: reports of an older one drop.
    quint64 m_id = 0;
    std::unique_ptr<AudioCapture> m_capture;
    QThread m_thread;
    DictationWorker *m_worker = nullptr;  // lives on m_thread
};
