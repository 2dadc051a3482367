#pragma once

#include "systemvoice.h"

#include <QLocale>
#include <QString>
#include <QThread>

// The system voice through Qt TextToSpeech, on a thread of its own: the first use of a synthesizer
// can take seconds (speech-dispatcher starts its daemon and lists its voices), which the window
// must not wait for. The synthesizer is made on the first say(), speaking the locale VoiceLocale
// picks, a little faster than its normal rate, at normal pitch.
class QtSystemVoice : public SystemVoice {
    Q_OBJECT
public:
    // `engine` names a Qt TextToSpeech engine ("speechd", "flite"); empty takes speech-dispatcher
    // where it is installed, else Qt's default.
    explicit QtSystemVoice(const QString &engine = QString(), const QLocale &locale = QLocale::system(),
                           QObject *parent = nullptr);
    ~QtSystemVoice() override;

    void say(const QString &text, quint64 utterance) override;
    void stop() override;

    // The speaking rate on Qt's scale (-1 to 1, 0 normal): 0.52 on a scale where 0.5 is normal.
    static constexpr double rate = 0.04;

private:
    class Engine;

    QThread m_thread;
    Engine *m_engine = nullptr;  // lives on m_thread
};
