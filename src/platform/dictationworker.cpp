/*
 * Takes one dictation at a time through a decoder that is opened once and reused, with m_current
 * marking the one in progress.
 */
#include "dictationworker.h"

#include "speechdecoder.h"

DictationWorker::DictationWorker(QString modelFolder) : m_modelFolder(std::move(modelFolder)) {}

DictationWorker::~DictationWorker() = default;

void DictationWorker::prepare(quint64 id)
{
    // Cleared first, so a failed open leaves no dictation current; the next prepare() tries to
    // open again.
    m_current = 0;
    if (!m_decoder) {
        QString error;
        m_decoder = SpeechDecoder::open(m_modelFolder, &error);
        if (!m_decoder) {
            Q_EMIT unavailable(id, error);
            return;
        }
    }
    m_decoder->begin();
    m_current = id;
    m_last.clear();
    Q_EMIT ready(id);
}

void DictationWorker::feed(quint64 id, const QByteArray &pcm)
{
    if (id != m_current)
        return;
    const QString text = m_decoder->feed(pcm);
    if (text != m_last) {
        m_last = text;
        Q_EMIT partial(id, text);
    }
    if (m_decoder->utteranceEnded())
        finish(id);
}

void DictationWorker::finish(quint64 id)
{
    if (id != m_current)
        return;
    // Cleared before reporting, so a finish() arriving after a pause already ended the dictation
    // does not complete it twice.
    m_current = 0;
    Q_EMIT completed(id, m_decoder->finish());
}

void DictationWorker::reset()
{
    if (m_current && m_decoder)
        m_decoder->finish();
    m_current = 0;
}
