#pragma once

#include "audiocapture.h"

#include <QByteArray>
#include <QString>
#include <QTimer>

// A recording played from a WAV file (16 kHz mono 16-bit PCM) in place of the microphone: the
// samples go out in chunks of 64 ms, faster than real time, and then the audio ends.
class WavFileCapture : public AudioCapture {
    Q_OBJECT
public:
    explicit WavFileCapture(QString path, QObject *parent = nullptr);

    bool start(QString *error) override;
    void stop() override;

    // Times start() was called.
    int starts() const
    {
        return m_starts;
    }

private:
    void sendChunk();

    QString m_path;
    QByteArray m_samples;
    qsizetype m_sent = 0;
    QTimer m_timer;
    int m_starts = 0;
};
