#pragma once

#include <QObject>
#include <QString>

// The desktop's speech synthesizer, one text at a time. Implementations may speak on a thread of
// their own; they report on the thread that made them.
class SystemVoice : public QObject {
    Q_OBJECT
public:
    using QObject::QObject;

    // Speaks `text` in the voice of the user's language, in place of anything still being spoken.
    // `utterance` names this text in finished().
    virtual void say(const QString &text, quint64 utterance) = 0;
    // Stops speaking at once, not at the next word.
    virtual void stop() = 0;

Q_SIGNALS:
    // The text was spoken to its end, was stopped, or could not be spoken (`error` says why).
    void finished(quint64 utterance, const QString &error);
};
