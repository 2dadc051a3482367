#pragma once

#include "canceltoken.h"
#include "systemvoice.h"

#include <QByteArray>
#include <QNetworkRequest>
#include <QObject>
#include <QPointer>
#include <QString>

#include <functional>
#include <memory>

class QBuffer;
class QMediaPlayer;
class QNetworkAccessManager;
struct HttpOutcome;
namespace QCoro {
template <typename T>
class Task;
}

// Reads answers aloud: with the system voice, or with OpenAI's speech endpoint, whose MP3 reply is
// played and which falls back to the system voice on any failure. The caller sets isSpeaking when
// it starts a reading; the service clears it when the reading ends or is stopped. stop() also
// silences a reading whose request is still under way: its reply, when it comes, is not played.
// Lives on the GUI thread.
class SpeechService : public QObject {
    Q_OBJECT
    Q_PROPERTY(bool isSpeaking READ isSpeaking WRITE setIsSpeaking NOTIFY isSpeakingChanged)
    Q_PROPERTY(Reading reading READ reading NOTIFY readingChanged)

public:
    // What the service is doing: nothing, waiting for the speech endpoint, playing its reply, or
    // speaking with the system voice.
    enum class Reading { Silent, Requesting, CloudVoice, SystemVoice };
    Q_ENUM(Reading)

    struct Options {
        // The speech endpoint's root; "/v1/audio/speech" is appended.
        QString endpoint = QStringLiteral("https://api.openai.com");
        // How long the endpoint may send nothing.
        int timeoutMs = 60000;
        // The system voice; Qt TextToSpeech with the desktop's engine when not set.
        std::function<std::unique_ptr<SystemVoice>()> makeSystemVoice;
        // How long the whole reply may take, however steadily it trickles in.
        int deadlineMs = 120000;
        // Whether anything can be heard: a sound output the desktop offers. Without one a reading
        // would never end.
        std::function<bool()> hasSoundOutput;
    };

    static QString noSoundOutputText();

    // The largest reply taken as audio, read no further: a reading of the longest input the
    // endpoint accepts is far smaller.
    static constexpr qint64 maxAudioBytes = 32 * 1024 * 1024;

    explicit SpeechService(QObject *parent = nullptr);
    explicit SpeechService(Options options, QObject *parent = nullptr);
    ~SpeechService() override;

    bool isSpeaking() const
    {
        return m_isSpeaking;
    }
    void setIsSpeaking(bool speaking);
    Reading reading() const
    {
        return m_reading;
    }
    // The OpenAI key its caller last handed over; the service itself takes the key as an argument.
    QString openAIKey() const
    {
        return m_openAIKey;
    }
    void setOpenAIKey(const QString &key)
    {
        m_openAIKey = key;
    }

    // Stops any reading at once, and any speech request under way, and clears isSpeaking.
    Q_INVOKABLE void stop();
    // Speaks the text with the system voice and returns at once; isSpeaking is left as it is.
    // Without a sound output nothing is spoken: the reading ends at once with a failure.
    void speakWithSystemVoice(const QString &text);
    // Sends the text to the speech endpoint with the key and the voice name, and plays the MP3 it
    // returns; any failure (transport, time-out, an error status, a reply that is not audio)
    // speaks the text with the system voice instead. Returns at once. `apiKey` must be fit for a
    // header: the caller checks it. Without a sound output nothing is asked for: the reading ends
    // at once with a failure.
    void speakWithOpenAI(const QString &text, const QString &apiKey, const QString &voice);

Q_SIGNALS:
    void isSpeakingChanged();
    void readingChanged();
    // A reading could not be done as asked, for a reason worth a line in the log; never holds the
    // key.
    void failed(const QString &reason);

private:
    void setReading(Reading reading);
    SystemVoice &systemVoice();
    QCoro::Task<void> request(QNetworkRequest request, QByteArray body, quint64 generation, QString text);
    void replyFinished(const HttpOutcome &outcome, quint64 generation, const QString &text);
    void play(const QByteArray &audio, quint64 generation, const QString &text);
    void fallBack(quint64 generation, const QString &text, const QString &reason);
    void readingEnded(quint64 generation);
    // False, with the reading ended and the failure told, when nothing could be heard.
    bool canBeHeard();
    void dropPlayer();

    Options m_options;
    bool m_isSpeaking = false;
    Reading m_reading = Reading::Silent;
    QString m_openAIKey;
    // Every reading and every stop takes the next number; a late callback of an older one is
    // dropped.
    quint64 m_generation = 0;
    QNetworkAccessManager *m_network = nullptr;  // a child
    CancelToken m_request;  // of the speech request under way
    std::unique_ptr<SystemVoice> m_systemVoice;
    QMediaPlayer *m_player = nullptr;  // a child, the player of the last cloud reading
    QBuffer *m_audio = nullptr;  // a child, what m_player plays
};
