#pragma once

#include "barstate.h"
#include "grounding.h"
#include "storedmessage.h"

#include <QString>
#include <QStringList>
#include <QUuid>

// What one row of the transcript shows of a stored message. Two rows that compare equal draw the
// same, so the list model tells its views about a message only when this changes.
struct TranscriptRow {
    enum class Kind { Message, ToolActivity, Hidden };

    Kind kind = Kind::Message;
    QUuid id;
    StoredMessage::Role role = StoredMessage::Role::User;
    QString text;
    QStringList attachmentNames;
    QString contextText;
    bool stopped = false;
    // Tool calls: one line per call, in words, and its tooltip.
    QStringList toolSummaries;
    QStringList toolDetails;
    QString usageText;  // answers: the cost or the tokens, for the action row
    QStringList kbSources;
    bool hasGrounding = false;
    Grounding grounding;  // empty without one

    // Tool calls make a tool activity row; a message that only carries tool results draws
    // nothing; every other message is a bubble.
    static TranscriptRow from(const StoredMessage &message);
    static QString kindName(Kind kind);

    friend bool operator==(const TranscriptRow &, const TranscriptRow &) = default;
};

// The live row after the stored messages: the thinking dots before the first text of a model
// turn, the streamed text (or a tool's label), or the error. Only the error carries its text; the
// streamed text is the transcript's liveText, so that deltas change no row.
struct LiveRow {
    enum class Kind { None, Thinking, Streaming, Error };

    Kind kind = Kind::None;
    QString text;

    static LiveRow from(const BarState &state);
    static QString kindName(Kind kind);
    bool isShown() const
    {
        return kind != Kind::None;
    }

    friend bool operator==(const LiveRow &, const LiveRow &) = default;
};
