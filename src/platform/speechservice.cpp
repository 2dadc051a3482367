#include "speechservice.h"

#include "qtsystemvoice.h"

#include <QAudioOutput>
#include <QBuffer>
#include <QJsonDocument>
#include <QJsonObject>
#include <QMediaPlayer>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QNetworkRequest>
#include <QUrl>

SpeechService::SpeechService(QObject *parent) : SpeechService(Options{}, parent) {}

SpeechService::SpeechService(Options options, QObject *parent)
    : QObject(parent), m_options(std::move(options)), m_network(new QNetworkAccessManager(this))
{}

SpeechService::~SpeechService()
{
    if (m_request)
        m_request->abort();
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

SystemVoice &SpeechService::systemVoice()
{
    if (!m_systemVoice) {
        m_systemVoice = m_options.makeSystemVoice ? m_options.makeSystemVoice() : std::make_unique<QtSystemVoice>();
        connect(m_systemVoice.get(), &SystemVoice::finished, this, [this](quint64 utterance, const QString &error) {
            if (utterance != m_generation || m_reading != Reading::SystemVoice)
                return;
            if (!error.isEmpty())
                Q_EMIT failed(QStringLiteral("The system voice could not read the answer: ") + error);
            readingEnded(utterance);
        });
    }
    return *m_systemVoice;
}

void SpeechService::stop()
{
    ++m_generation;
    if (QNetworkReply *request = m_request.data()) {
        m_request.clear();
        request->abort();
    }
    if (m_systemVoice)
        m_systemVoice->stop();
    dropPlayer();
    setReading(Reading::Silent);
    setIsSpeaking(false);
}

void SpeechService::speakWithSystemVoice(const QString &text)
{
    const quint64 generation = ++m_generation;
    dropPlayer();
    setReading(Reading::SystemVoice);
    systemVoice().say(text, generation);
}

void SpeechService::speakWithOpenAI(const QString &text, const QString &apiKey, const QString &voice)
{
    const quint64 generation = ++m_generation;
    if (QNetworkReply *previous = m_request.data()) {
        m_request.clear();
        previous->abort();
    }
    if (m_systemVoice)
        m_systemVoice->stop();
    dropPlayer();
    setReading(Reading::Requesting);

    QString base = m_options.endpoint;
    while (base.endsWith(QLatin1Char('/')))
        base.chop(1);
    QNetworkRequest request(QUrl(base + QStringLiteral("/v1/audio/speech")));
    request.setTransferTimeout(m_options.timeoutMs);
    request.setAttribute(QNetworkRequest::RedirectPolicyAttribute, QNetworkRequest::SameOriginRedirectPolicy);
    request.setRawHeader("Authorization", "Bearer " + apiKey.toLatin1());
    request.setRawHeader("Content-Type", "application/json");
    const QJsonObject body{
        {QStringLiteral("model"), QStringLiteral("tts-1")},
        {QStringLiteral("input"), text},
        {QStringLiteral("voice"), voice},
        {QStringLiteral("response_format"), QStringLiteral("mp3")},
    };
    QNetworkReply *reply = m_network->post(request, QJsonDocument(body).toJson(QJsonDocument::Compact));
    m_request = reply;
    connect(reply, &QNetworkReply::downloadProgress, reply, [reply](qint64 received, qint64) {
        if (received > maxAudioBytes)
            reply->abort();
    });
    connect(reply, &QNetworkReply::finished, this,
            [this, reply, generation, text] { replyFinished(reply, generation, text); });
}

void SpeechService::replyFinished(QNetworkReply *reply, quint64 generation, const QString &text)
{
    reply->deleteLater();
    if (generation != m_generation)
        return;
    m_request.clear();
    const int status = reply->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt();
    if (reply->error() != QNetworkReply::NoError || status < 200 || status >= 300) {
        const QString why = status >= 300 ? QStringLiteral("HTTP %1").arg(status) : reply->errorString();
        fallBack(generation, text, QStringLiteral("The speech endpoint did not answer with audio (%1).").arg(why));
        return;
    }
    const QByteArray audio = reply->readAll();
    if (audio.isEmpty() || audio.size() > maxAudioBytes) {
        fallBack(generation, text, QStringLiteral("The speech endpoint's reply holds no audio that can be played."));
        return;
    }
    play(audio, generation, text);
}

void SpeechService::play(const QByteArray &audio, quint64 generation, const QString &text)
{
    m_audio = new QBuffer(this);
    m_audio->setData(audio);
    m_audio->open(QIODevice::ReadOnly);
    m_player = new QMediaPlayer(this);
    m_player->setAudioOutput(new QAudioOutput(m_player));
    connect(m_player, &QMediaPlayer::mediaStatusChanged, this, [this, generation, text](QMediaPlayer::MediaStatus s) {
        if (generation != m_generation)
            return;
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
        m_player->disconnect(this);
        m_player->stop();
        m_player->deleteLater();
        m_player = nullptr;
    }
    if (m_audio) {
        m_audio->deleteLater();
        m_audio = nullptr;
    }
}
