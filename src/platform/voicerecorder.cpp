/*
 * Runs a dictation across two threads: the worker recognises speech on m_thread, while the capture
 * and the published state stay with this object. start() has the worker prepare, recogniserReady()
 * opens the capture and passes its audio on, and the worker's reports become the transcript. Calls
 * to the worker are queued to its thread, so reports can arrive late; m_id tells which still
 * count.
 */
#include "voicerecorder.h"

#include "dictationworker.h"
#include "microphonecapture.h"
#include "speechdecoder.h"

VoiceRecorder::VoiceRecorder(QObject *parent) : VoiceRecorder(Options{}, parent) {}

VoiceRecorder::VoiceRecorder(Options options, QObject *parent) : QObject(parent), m_options(std::move(options))
{
    if (!m_options.makeCapture)
        m_options.makeCapture = [] { return std::make_unique<MicrophoneCapture>(); };
    if (m_options.modelRoot.isEmpty())
        m_options.modelRoot = SpeechDecoder::defaultModelRoot();
    m_modelFolder = SpeechDecoder::modelFolder(m_options.locale, m_options.modelRoot);
}

VoiceRecorder::~VoiceRecorder()
{
    // The capture goes first, so that it queues nothing more for the worker. The thread must have
    // ended before its QThread is destroyed, hence the wait.
    releaseCapture();
    if (m_worker) {
        m_thread.quit();
        m_thread.wait();
    }
}

void VoiceRecorder::start()
{
    if (m_state != State::Idle && m_state != State::Error)
        return;
    const quint64 id = ++m_id;
    setTranscript(QString());
    // Passing through Requesting also makes a repeated failure visible: setState() drops an
    // unchanged state and message, so going from Error straight to the same Error would signal
    // nothing.
    setState(State::Requesting);
    if (!m_modelFolder) {
        setState(State::Error, QStringLiteral("Speech recognizer unavailable"));
        return;
    }
    // Made at the first dictation and kept for later ones.
    if (!m_worker) {
        m_worker = new DictationWorker(*m_modelFolder);
        m_worker->moveToThread(&m_thread);
        // The worker is given no parent, which moveToThread() requires, so the end of the thread
        // deletes it.
        connect(&m_thread, &QThread::finished, m_worker, &QObject::deleteLater);
        connect(m_worker, &DictationWorker::ready, this, &VoiceRecorder::recogniserReady);
        connect(m_worker, &DictationWorker::unavailable, this, &VoiceRecorder::recogniserUnavailable);
        connect(m_worker, &DictationWorker::partial, this, [this](quint64 id, const QString &text) {
            if (id == m_id && m_state == State::Recording)
                setTranscript(text);
        });
        connect(m_worker, &DictationWorker::completed, this, [this](quint64 id, const QString &text) {
            if (id != m_id || m_state != State::Recording)
                return;
            setTranscript(text);
            // Keeps the transcript just set and raises m_id, so reports still queued from this
            // dictation are dropped.
            stop();
        });
        m_thread.setObjectName(QStringLiteral("dictation"));
        m_thread.start();
    }
    QMetaObject::invokeMethod(m_worker, [worker = m_worker, id] { worker->prepare(id); });
}

void VoiceRecorder::recogniserReady(quint64 id)
{
    // A stop() while the recogniser loaded has raised m_id, so the microphone is not opened.
    if (id != m_id || m_state != State::Requesting)
        return;
    std::unique_ptr<AudioCapture> capture = m_options.makeCapture();
    DictationWorker *worker = m_worker;
    // Connected before the capture starts, so no early audio is lost; the captured id ties the
    // audio to this dictation even after m_id moves on.
    connect(capture.get(), &AudioCapture::audio, this, [worker, id](const QByteArray &pcm) {
        QMetaObject::invokeMethod(worker, [worker, id, pcm] { worker->feed(id, pcm); });
    });
    connect(capture.get(), &AudioCapture::ended, this,
            [worker, id] { QMetaObject::invokeMethod(worker, [worker, id] { worker->finish(id); }); });
    QString error;
    // On failure m_capture stays empty, and the local capture is destroyed on return.
    if (!capture->start(&error)) {
        QMetaObject::invokeMethod(worker, [worker] { worker->reset(); });
        setState(State::Error, error);
        return;
    }
    m_capture = std::move(capture);
    setState(State::Recording);
}

void VoiceRecorder::recogniserUnavailable(quint64 id, const QString &reason)
{
    Q_UNUSED(reason)
    if (id == m_id && m_state == State::Requesting)
        setState(State::Error, QStringLiteral("Speech recognizer unavailable"));
}

void VoiceRecorder::stop()
{
    ++m_id;
    releaseCapture();
    if (m_worker)
        QMetaObject::invokeMethod(m_worker, [worker = m_worker] { worker->reset(); });
    setState(State::Idle);
}

void VoiceRecorder::releaseCapture()
{
    if (!m_capture)
        return;
    // Disconnected before stopping, so an end reported while it stops does not reach the worker.
    m_capture->disconnect(this);
    m_capture->stop();
    m_capture.reset();
}

void VoiceRecorder::setState(State state, const QString &message)
{
    if (m_state == state && m_errorMessage == message)
        return;
    m_state = state;
    m_errorMessage = message;
    Q_EMIT stateChanged();
}

void VoiceRecorder::setTranscript(const QString &text)
{
    if (m_transcript == text)
        return;
    m_transcript = text;
    Q_EMIT transcriptChanged();
}
