#pragma once

#include "audiocapture.h"

#include <QPointer>

#include <memory>

class QAudioSource;
class QIODevice;

// The desktop's default microphone through Qt Multimedia, which converts to the rate and format
// dictation reads.
class MicrophoneCapture : public AudioCapture {
    Q_OBJECT
public:
    explicit MicrophoneCapture(QObject *parent = nullptr);
    ~MicrophoneCapture() override;

    bool start(QString *error) override;
    void stop() override;

private:
    std::unique_ptr<QAudioSource> m_source;
    QPointer<QIODevice> m_device;
};
