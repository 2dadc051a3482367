/*
 * Reads text aloud with the system voice or with audio fetched from a speech endpoint, one reading
 * at a time. Cloud text goes from speakWithOpenAI() through request() and replyFinished() to
 * play(); a failure on the way goes to fallBack(), which hands the text to speakWithSystemVoice().
 * Starting, stopping and being refused for lack of sound output each advance m_generation, and the
 * asynchronous callbacks carry the number they began with, so one that belongs to a replaced
 * reading is dropped. stop() and readingEnded() bring the state back to silent.
 */
#include "speechservice.h"

#include "httpexchange.h"
#include "qtsystemvoice.h"

#include <QAudioDevice>
#include <QAudioOutput>
#include <QBuffer>
#include <QCoroTask>
#include <QJsonDocument>
#include <QJsonObject>
#include <QMediaDevices>
#include <QMediaPlayer>
#include <QNetworkAccessManager>
#include <QUrl>

SpeechService::SpeechService(QObject *parent) : SpeechService(Options{}, parent) {}

SpeechService::SpeechService(Options options, QObject *parent)
    : QObject(parent), m_options(std::move(options)), m_network(new QNetworkAccessManager(this))
{}

SpeechService::~SpeechService()
{
    ++m_generation;  // the cancelled request ends at once, and must not fall back
    m_request.cancel();
}

void SpeechService::setIsSpeaking(bool speaking)
{
    if (m_isSpeaking == speaking)
        return;
    m_isSpeaking = speaking;
    Q_EMIT isSpeakingChanged();
}

void SpeechService::setReading(Reading reading)
{
    if (m_reading == reading)
        return;
    m_reading = reading;
    Q_EMIT readingChanged();
}

// Made on first need and connected once, so a service that never needs the system voice does not
// create it.
SystemVoice &SpeechService::systemVoice()
{
    if (!m_systemVoice) {
        m_systemVoice = m_options.makeSystemVoice ? m_options.makeSystemVoice() : std::make_unique<QtSystemVoice>();
        connect(m_systemVoice.get(), &SystemVoice::finished, this, [this](quint64 utterance, const QString &error) {
            if (utterance != m_generation || m_reading != Reading::SystemVoice)
                return;
            if (!error.isEmpty())
                Q_EMIT failed(QStringLiteral("The system voice could not read the answer: ") + error);
            // A slot on failed() may have started another reading; readingEnded() then sees an old
            // number and leaves the new one alone.
            readingEnded(utterance);
        });
    }
    return *m_systemVoice;
}

void SpeechService::stop()
{
    // Advanced before cancel(), so that a request ending during the cancel counts as old and does
    // not start the system voice.
    ++m_generation;
    m_request.cancel();
    if (m_systemVoice)
        m_systemVoice->stop();
    dropPlayer();
    setReading(Reading::Silent);
    setIsSpeaking(false);
}

QString SpeechService::noSoundOutputText()
{
    return QStringLiteral("Nothing can be read aloud: this computer offers no sound output. Start the desktop's "
                          "sound server or connect a speaker, then try again.");
}

bool SpeechService::canBeHeard()
{
    const bool heard = m_options.hasSoundOutput ? m_options.hasSoundOutput() : !QMediaDevices::audioOutputs().isEmpty();
    if (heard)
        return true;
    if (m_systemVoice)
        m_systemVoice->stop();
    // Takes a new number and passes it on at once, so readingEnded() accepts it while callbacks of
    // the earlier reading become stale.
    readingEnded(++m_generation);
    Q_EMIT failed(noSoundOutputText());
    return false;
}

void SpeechService::speakWithSystemVoice(const QString &text)
{
    if (!canBeHeard())
        return;
    const quint64 generation = ++m_generation;
    dropPlayer();
    // Set before say(), since the finished handler ignores a signal that arrives in another state,
    // even one sent from within say().
    setReading(Reading::SystemVoice);
    systemVoice().say(text, generation);
}

void SpeechService::speakWithOpenAI(const QString &text, const QString &apiKey, const QString &voice)
{
    m_request.cancel();
    if (m_systemVoice)
        m_systemVoice->stop();
    dropPlayer();
    if (!canBeHeard())
        return;
    const quint64 generation = ++m_generation;
    setReading(Reading::Requesting);

    QString base = m_options.endpoint;
    while (base.endsWith(QLatin1Char('/')))
        base.chop(1);
    QNetworkRequest request(QUrl(base + QStringLiteral("/v1/audio/speech")));
    // Redirects are followed only to the same scheme, host and port, so the key in the header goes
    // to no other origin.
    request.setAttribute(QNetworkRequest::RedirectPolicyAttribute, QNetworkRequest::SameOriginRedirectPolicy);
    request.setRawHeader("Authorization", "Bearer " + apiKey.toLatin1());
    request.setRawHeader("Content-Type", "application/json");
    const QJsonObject body{
        {QStringLiteral("model"), QStringLiteral("tts-1")},
        {QStringLiteral("input"), text},
        {QStringLiteral("voice"), voice},
        {QStringLiteral("response_format"), QStringLiteral("mp3")},
    };
    m_request = CancelToken();
    // Detached: it ends at the latest at the deadline, or when stopped or destroyed.
    auto task = this->request(request, QJsonDocument(body).toJson(QJsonDocument::Compact), generation, text);
    Q_UNUSED(task);
}

// Takes its arguments by value, because the caller's variables are gone when the coroutine
// resumes.
QCoro::Task<void> SpeechService::request(QNetworkRequest request, QByteArray body, quint64 generation, QString text)
{
    // Guards against a reply after the service is gone. While the destructor is still running the
    // pointer is set, so there the generation check does the work.
    QPointer<SpeechService> self(this);
    const HttpExchange::Limits limits{.idleTimeout = std::chrono::milliseconds(m_options.timeoutMs),
                                      .totalTimeout = std::chrono::milliseconds(m_options.deadlineMs),
                                      .maxBytes = maxAudioBytes};
    const HttpOutcome outcome = co_await HttpExchange::send(m_network, request, "POST", body, limits, m_request);
    if (self)
        self->replyFinished(outcome, generation, text);
}

void SpeechService::replyFinished(const HttpOutcome &outcome, quint64 generation, const QString &text)
{
    if (generation != m_generation)
        return;
    if (outcome.failure || !outcome.isSuccess()) {
        const QString why = outcome.failure.value_or(QStringLiteral("HTTP %1").arg(outcome.status));
        fallBack(generation, text, QStringLiteral("The speech endpoint did not answer with audio (%1).").arg(why));
        return;
    }
    if (outcome.body.isEmpty() || outcome.truncated) {
        fallBack(generation, text, QStringLiteral("The speech endpoint's reply holds no audio that can be played."));
        return;
    }
    play(outcome.body, generation, text);
}

void SpeechService::play(const QByteArray &audio, quint64 generation, const QString &text)
{
    // The player reads from this buffer as it plays, so the buffer must live as long as the
    // player; dropPlayer() releases both.
    m_audio = new QBuffer(this);
    m_audio->setData(audio);
    m_audio->open(QIODevice::ReadOnly);
    m_player = new QMediaPlayer(this);
    m_player->setAudioOutput(new QAudioOutput(m_player));
    connect(m_player, &QMediaPlayer::mediaStatusChanged, this, [this, generation, text](QMediaPlayer::MediaStatus s) {
        if (generation != m_generation)
            return;
        // One bad file can raise both this status and errorOccurred. With number 7 the first
        // fallBack() moves m_generation to 8, and the second report, still carrying 7, is ignored.
        if (s == QMediaPlayer::InvalidMedia)
            fallBack(generation, text, QStringLiteral("The speech endpoint's reply is not audio that can be played."));
        else if (s == QMediaPlayer::LoadedMedia || s == QMediaPlayer::BufferedMedia)
            setReading(Reading::CloudVoice);
        else if (s == QMediaPlayer::EndOfMedia)
            readingEnded(generation);
    });
    connect(m_player, &QMediaPlayer::errorOccurred, this,
            [this, generation, text](QMediaPlayer::Error, const QString &message) {
                if (generation == m_generation)
                    fallBack(generation, text, QStringLiteral("The answer's audio could not be played: ") + message);
            });
    m_player->setSourceDevice(m_audio, QUrl(QStringLiteral("speech.mp3")));
    m_player->play();
}

void SpeechService::fallBack(quint64 generation, const QString &text, const QString &reason)
{
    if (generation != m_generation)
        return;
    Q_EMIT failed(reason + QStringLiteral(" The system voice reads it instead."));
    speakWithSystemVoice(text);
}

void SpeechService::readingEnded(quint64 generation)
{
    if (generation != m_generation)
        return;
    dropPlayer();
    setReading(Reading::Silent);
    setIsSpeaking(false);
}

void SpeechService::dropPlayer()
{
    if (m_player) {
        // Disconnected first, because stop() can emit status changes that would reach the handlers
        // in play().
        m_player->disconnect(this);
        m_player->stop();
        // fallBack() and readingEnded() can run inside the player's own signal, so deleting it
        // directly would destroy the sender mid-emission.
        m_player->deleteLater();
        m_player = nullptr;
    }
    if (m_audio) {
        m_audio->deleteLater();
        m_audio = nullptr;
    }
}
