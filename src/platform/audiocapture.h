#pragma once

#include <QByteArray>
#include <QObject>
#include <QString>

// Where dictation's audio comes from: 16-bit signed mono PCM at 16 kHz, native byte order, in
// chunks as they are recorded. Lives on the GUI thread.
class AudioCapture : public QObject {
    Q_OBJECT
public:
    static constexpr int sampleRate = 16000;

    using QObject::QObject;

    // Starts recording; false, with the reason for the user in *error, when it cannot.
    virtual bool start(QString *error) = 0;
    // Stops recording; nothing more arrives.
    virtual void stop() = 0;

Q_SIGNALS:
    void audio(const QByteArray &pcm);
    // No more audio will come: the source ran out or its device went away.
    void ended();
};
