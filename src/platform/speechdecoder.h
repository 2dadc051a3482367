#pragma once

#include <QByteArray>
#include <QLocale>
#include <QString>

#include <memory>
#include <optional>

struct ps_decoder_s;

// One pocketsphinx decoder over a language's model: audio in, the best hypothesis so far out, and
// the end of an utterance found by its voice-activity detection. Loading a model takes a while and
// decoding costs CPU: use it off the GUI thread, from one thread at a time.
class SpeechDecoder {
public:
    // The folder holding Debian's model for the locale's language; none when there is no model for
    // it. The C locale counts as English.
    static std::optional<QString> modelFolder(const QLocale &locale, const QString &modelRoot = defaultModelRoot());
    static QString defaultModelRoot();

    // Loads the model in `folder`; none, with the reason in *error, when it cannot be read.
    static std::unique_ptr<SpeechDecoder> open(const QString &folder, QString *error);
    ~SpeechDecoder();
    SpeechDecoder(const SpeechDecoder &) = delete;
    SpeechDecoder &operator=(const SpeechDecoder &) = delete;

    // Starts a new utterance, forgetting the last one.
    void begin();
    // Decodes more audio (16 kHz mono 16-bit PCM); returns the best hypothesis of the utterance
    // so far.
    QString feed(const QByteArray &pcm);
    // True once speech was heard and has been followed by a pause that ends the utterance.
    bool utteranceEnded() const
    {
        return m_heardSpeech && !m_inSpeech;
    }
    // Ends the utterance and returns its final hypothesis.
    QString finish();

    // How long a pause after speech ends an utterance.
    static constexpr int endingPauseMs = 1500;

private:
    explicit SpeechDecoder(ps_decoder_s *decoder) : m_decoder(decoder) {}
    QString hypothesis() const;

    ps_decoder_s *m_decoder;
    bool m_inUtterance = false;
    bool m_heardSpeech = false;
    bool m_inSpeech = false;
    QByteArray m_carry;  // an odd byte left from the last chunk
};
