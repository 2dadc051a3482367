/*
 * Finds a pocketsphinx model on disk, loads it and turns chunks of PCM into text. modelFolder()
 * picks the folder for a locale, open() builds a decoder from it, and then begin(), feed() and
 * finish() move one utterance through it; feed() calls begin() itself when none is open. After
 * each chunk feed() also notes whether speech is going on, which is what utteranceEnded() judges
 * by.
 */
#include "speechdecoder.h"

#include <QDir>
#include <QFileInfo>

#include <pocketsphinx.h>

namespace {

// The models Debian packages, by language: the folder under the model root, which holds the
// acoustic model of that name, its language model and its pronunciation dictionary.
struct ModelEntry {
    QLocale::Language language;
    const char *folder;
};
constexpr ModelEntry models[] = {
    {QLocale::English, "en-us"},
};

}  // namespace

QString SpeechDecoder::defaultModelRoot()
{
    return QStringLiteral(VELNORA_SPEECH_MODEL_DIR);
}

std::optional<QString> SpeechDecoder::modelFolder(const QLocale &locale, const QString &modelRoot)
{
    const QLocale::Language language = locale.language() == QLocale::C || locale.language() == QLocale::AnyLanguage
        ? QLocale::English
        : locale.language();
    for (const ModelEntry &entry : models) {
        if (entry.language != language)
            continue;
        const QString folder = QDir(modelRoot).filePath(QLatin1String(entry.folder));
        if (QFileInfo(folder).isDir())
            return folder;
    }
    return std::nullopt;
}

std::unique_ptr<SpeechDecoder> SpeechDecoder::open(const QString &folder, QString *error)
{
    // The folder's name is also the stem of the files in it: en-us holds en-us, en-us.lm.bin and
    // cmudict-en-us.dict.
    const QString name = QFileInfo(folder).fileName();
    const QByteArray acoustic = QDir(folder).filePath(name).toLocal8Bit();
    const QByteArray language = QDir(folder).filePath(name + QStringLiteral(".lm.bin")).toLocal8Bit();
    const QByteArray dictionary
        = QDir(folder).filePath(QStringLiteral("cmudict-") + name + QStringLiteral(".dict")).toLocal8Bit();
    for (const QByteArray &path : {acoustic, language, dictionary}) {
        if (!QFileInfo::exists(QString::fromLocal8Bit(path))) {
            *error = QStringLiteral("The speech model is incomplete: %1 is missing.").arg(QString::fromLocal8Bit(path));
            return nullptr;
        }
    }
    // Frames are 10 ms long.
    const QByteArray pause = QByteArray::number(endingPauseMs / 10);
    // 1500 ms makes 150 frames of silence before speech counts as over.
    cmd_ln_t *config
        = cmd_ln_init(nullptr, ps_args(), TRUE, "-hmm", acoustic.constData(), "-lm", language.constData(), "-dict",
                      dictionary.constData(), "-vad_postspeech", pause.constData(), "-logfn", "/dev/null", nullptr);
    if (!config) {
        *error = QStringLiteral("The speech recogniser could not be configured.");
        return nullptr;
    }
    ps_decoder_t *decoder = ps_init(config);
    // ps_init() keeps its own reference to the configuration, so this one is released whether
    // loading worked or not.
    cmd_ln_free_r(config);
    if (!decoder) {
        *error = QStringLiteral("The speech model in %1 could not be loaded.").arg(folder);
        return nullptr;
    }
    return std::unique_ptr<SpeechDecoder>(new SpeechDecoder(decoder));
}

SpeechDecoder::~SpeechDecoder()
{
    if (m_inUtterance)
        ps_end_utt(m_decoder);
    ps_free(m_decoder);
}

void SpeechDecoder::begin()
{
    // pocketsphinx refuses to start an utterance while one is open.
    if (m_inUtterance)
        ps_end_utt(m_decoder);
    ps_start_utt(m_decoder);
    m_inUtterance = true;
    m_heardSpeech = false;
    m_inSpeech = false;
    m_carry.clear();
}

QString SpeechDecoder::feed(const QByteArray &pcm)
{
    if (!m_inUtterance)
        begin();
    QByteArray samples = m_carry + pcm;
    m_carry.clear();
    // Samples are two bytes wide, so an odd chunk is split: of 5 bytes 4 are decoded and 1 waits;
    // 3 more then make 4.
    if (samples.size() % 2) {
        m_carry = samples.right(1);
        samples.chop(1);
    }
    if (!samples.isEmpty()) {
        ps_process_raw(m_decoder, reinterpret_cast<const int16 *>(samples.constData()), size_t(samples.size() / 2),
                       FALSE, FALSE);
        m_inSpeech = ps_get_in_speech(m_decoder) != 0;
        // Stays true through later silence, so silence before the first word does not end the
        // utterance but the pause after it does.
        m_heardSpeech = m_heardSpeech || m_inSpeech;
    }
    return hypothesis();
}

QString SpeechDecoder::finish()
{
    if (m_inUtterance) {
        ps_end_utt(m_decoder);
        m_inUtterance = false;
    }
    return hypothesis();
}

QString SpeechDecoder::hypothesis() const
{
    int32 score = 0;
    const char *text = ps_get_hyp(m_decoder, &score);
    // The decoder gives null when it has no hypothesis; that becomes an empty string.
    return text ? QString::fromUtf8(text).simplified() : QString();
}
