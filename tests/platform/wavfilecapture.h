#pragma once

#include "audiocapture.h"

#include <QByteArray>
#include <QString>
#include <QTimer>

// A recording played from a WAV file (16 kHz mono 16-bit PCM) in place of the microphone: the
// samples go out in chunks of 64 ms, one every `intervalMs`, and then the audio ends; or, when
// `keepsListening`, nothing more comes, as from a microphone in a quiet room.
class WavFileCapture : public AudioCapture {
    Q_OBJECT
public:
    explicit WavFileCapture(QString path, int intervalMs = 10, bool keepsListening = false, QObject *parent = nullptr);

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
    bool m_keepsListening;
    int m_starts = 0;
};
