/*
 * Records from the default audio input and hands the samples on through audio(). start() opens a
 * source whose device announces new data with readyRead; stop() cuts the connections before it
 * ends the source, so a deliberate stop does not emit ended().
 */
#include "microphonecapture.h"

#include <QAudioDevice>
#include <QAudioFormat>
#include <QAudioSource>
#include <QMediaDevices>

MicrophoneCapture::MicrophoneCapture(QObject *parent) : AudioCapture(parent) {}

MicrophoneCapture::~MicrophoneCapture()
{
    stop();
}

bool MicrophoneCapture::start(QString *error)
{
    // Starting again while recording drops the earlier source and its connections first.
    stop();
    const QAudioDevice device = QMediaDevices::defaultAudioInput();
    if (device.isNull()) {
        *error = QStringLiteral("No microphone is available. Connect one, or choose an input in the sound settings.");
        return false;
    }
    QAudioFormat format;
    format.setSampleRate(sampleRate);
    format.setChannelCount(1);
    format.setSampleFormat(QAudioFormat::Int16);
    if (!device.isFormatSupported(format)) {
        *error = QStringLiteral("The microphone “%1” cannot record in a format dictation reads.")
                     .arg(device.description());
        return false;
    }
    m_source = std::make_unique<QAudioSource>(device, format);
    m_device = m_source->start();
    if (!m_device) {
        m_source.reset();
        *error = QStringLiteral("The microphone “%1” could not be opened.").arg(device.description());
        return false;
    }
    connect(m_device, &QIODevice::readyRead, this, [this] {
        // The QPointer turns null once the device is destroyed.
        if (m_device) {
            const QByteArray pcm = m_device->readAll();
            if (!pcm.isEmpty())
                Q_EMIT audio(pcm);
        }
    });
    connect(m_source.get(), &QAudioSource::stateChanged, this, [this](QAudio::State state) {
        // Only a stop caused by an error is announced; one without an error passes silently.
        if (state == QAudio::StoppedState && m_source && m_source->error() != QAudio::NoError)
            Q_EMIT ended();
    });
    return true;
}

void MicrophoneCapture::stop()
{
    if (!m_source)
        return;
    // Disconnecting comes first, because stopping the source changes its state and would otherwise
    // call back into the handlers from start().
    m_source->disconnect(this);
    if (m_device)
        m_device->disconnect(this);
    m_source->stop();
    m_source.reset();
}
