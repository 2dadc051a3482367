/*
 * Plays a WAV file as if it came from a microphone. start() reads the whole file and starts the
 * timer, each tick sends the next chunk, and the tick after the last chunk stops the timer and,
 * unless the capture keeps listening, reports the end.
 */
#include "wavfilecapture.h"

#include <QFile>
#include <QtEndian>

namespace {

// The PCM of a RIFF WAV file that holds 16 kHz mono 16-bit samples; empty for anything else.
QByteArray readPcm(const QString &path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return {};
    const QByteArray bytes = file.readAll();
    if (bytes.size() < 12 || !bytes.startsWith("RIFF") || bytes.mid(8, 4) != "WAVE")
        return {};
    bool formatFits = false;
    // Walks the chunks after the 12-byte header: four bytes of id, a little-endian size, then the
    // body.
    for (qsizetype at = 12; at + 8 <= bytes.size();) {
        const QByteArray id = bytes.mid(at, 4);
        const quint32 size = qFromLittleEndian<quint32>(bytes.constData() + at + 4);
        const char *body = bytes.constData() + at + 8;
        if (id == "fmt " && size >= 16) {
            // Format 1 is PCM; after it come the channel count, the sample rate and, at offset 14,
            // the bits per sample.
            formatFits = qFromLittleEndian<quint16>(body) == 1 && qFromLittleEndian<quint16>(body + 2) == 1
                && qFromLittleEndian<quint32>(body + 4) == quint32(AudioCapture::sampleRate)
                && qFromLittleEndian<quint16>(body + 14) == 16;
        } else if (id == "data") {
            // The format has to come first; a data chunk met before it counts as unusable.
            return formatFits ? bytes.mid(at + 8, size) : QByteArray();
        }
        // Chunks are padded to an even length: one of 5 bytes moves on by 8 + 5 + 1 = 14.
        at += 8 + size + (size % 2);
    }
    return {};
}

}  // namespace

WavFileCapture::WavFileCapture(QString path, int intervalMs, bool keepsListening, QObject *parent)
    : AudioCapture(parent), m_path(std::move(path)), m_keepsListening(keepsListening)
{
    m_timer.setInterval(intervalMs);
    connect(&m_timer, &QTimer::timeout, this, &WavFileCapture::sendChunk);
}

bool WavFileCapture::start(QString *error)
{
    // Counted before the file is read, so failed starts count too.
    ++m_starts;
    m_samples = readPcm(m_path);
    if (m_samples.isEmpty()) {
        *error = QStringLiteral("Not a 16 kHz mono WAV file: ") + m_path;
        return false;
    }
    // Each start plays from the beginning again.
    m_sent = 0;
    m_timer.start();
    return true;
}

void WavFileCapture::stop()
{
    m_timer.stop();
}

void WavFileCapture::sendChunk()
{
    // 64 ms of 16-bit samples at 16 kHz.
    constexpr qsizetype chunk = 2 * AudioCapture::sampleRate * 64 / 1000;
    // With 5000 bytes, three ticks send 2048, 2048 and 904 bytes, and the fourth finds 6144 >=
    // 5000 and ends.
    if (m_sent >= m_samples.size()) {
        m_timer.stop();
        if (!m_keepsListening)
            Q_EMIT ended();
        return;
    }
    Q_EMIT audio(m_samples.mid(m_sent, chunk));
    m_sent += chunk;
}
