#pragma once

#include <QByteArray>
#include <QObject>
#include <QString>

#include <memory>

class SpeechDecoder;

// Dictation's recogniser on its own thread: loads the model once, then decodes the audio of one
// dictation at a time. Every call and every report carries the dictation's number, so that what
// belongs to an earlier dictation is told apart.
class DictationWorker : public QObject {
    Q_OBJECT
public:
    explicit DictationWorker(QString modelFolder);
    ~DictationWorker() override;

    // Starts dictation `id`: ready() once the recogniser can take audio, else unavailable().
    void prepare(quint64 id);
    void feed(quint64 id, const QByteArray &pcm);
    // The audio of dictation `id` has ended: its final result follows.
    void finish(quint64 id);
    // Drops what was decoded; a later feed needs a new prepare().
    void reset();

Q_SIGNALS:
    void ready(quint64 id);
    void unavailable(quint64 id, const QString &reason);
    // The best transcription so far, each time it changes.
    void partial(quint64 id, const QString &text);
    // The transcription of the whole utterance: a pause after speech ended it, or its audio did.
    void completed(quint64 id, const QString &text);

private:
    QString m_modelFolder;
    std::unique_ptr<SpeechDecoder> m_decoder;
    quint64 m_current = 0;  // the dictation being decoded; 0 for none
    QString m_last;
};
