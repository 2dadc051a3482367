/*
 * Plays scripted replies into event streams, one step per turn of the event loop. stream() records
 * the request, picks a reply and starts it; play() runs one step and schedules itself again until
 * the steps run out, an error ends the stream or a hold parks it. release() puts parked replies
 * back in motion. `m_playing` counts the replies neither ended nor parked, so each way out of
 * play() lowers it and release() raises it again.
 */
#include "scriptedaiservice.h"

#include <QTimer>

ScriptedReply &ScriptedReply::text(const QString &delta)
{
    return add(AIServiceEvents::TextDelta{delta});
}

ScriptedReply &ScriptedReply::toolCall(const QString &id, const QString &name, const QString &inputJSON)
{
    return add(AIServiceEvents::ToolCallRequested{AIToolCall{id, name, inputJSON, std::nullopt}});
}

ScriptedReply &ScriptedReply::usage(qint64 inputTokens, qint64 outputTokens)
{
    return add(AIServiceEvents::UsageUpdate{inputTokens, outputTokens});
}

ScriptedReply &ScriptedReply::turnComplete()
{
    return add(AIServiceEvents::TurnComplete{});
}

ScriptedReply &ScriptedReply::hold()
{
    m_steps.emplaceBack().hold = true;
    return *this;
}

// Kept alive by the pending timer's closure or by `m_held`; `next` keeps the position across a
// hold.
struct ScriptedAIService::Playback {
    EventSink sink;
    QList<ScriptedReply::Step> steps;
    qsizetype next = 0;
};

ScriptedAIService::ScriptedAIService(bool replaysToolStructure, QString modelName)
    : m_replaysToolStructure(replaysToolStructure), m_modelName(std::move(modelName))
{}

void ScriptedAIService::enqueue(const ScriptedReply &reply)
{
    m_queue.append(reply);
}

void ScriptedAIService::release()
{
    // Emptying `m_held` first means that a reply meeting a second hold waits for the next
    // release().
    const auto held = std::exchange(m_held, {});
    m_playing += int(held.size());
    for (const auto &playback : held)
        play(playback);
}

EventStream ScriptedAIService::stream(const QList<ChatMessage> &messages, const QList<AIToolDefinition> &tools)
{
    const int call = int(m_requests.size());
    m_requests.append(Request{messages, tools});
    ScriptedReply reply;
    // Queued replies go first, then the fallback; with neither, the empty reply ends the stream
    // without an event.
    if (!m_queue.isEmpty())
        reply = m_queue.takeFirst();
    else if (m_fallback)
        reply = m_fallback(call);
    auto [sink, stream] = channel::make<AIServiceEvent>();
    auto playback = std::make_shared<Playback>();
    playback->sink = std::move(sink);
    playback->steps = reply.steps();
    ++m_playing;
    play(playback);
    return std::move(stream);
}

void ScriptedAIService::play(const std::shared_ptr<Playback> &playback)
{
    QTimer::singleShot(0, this, [this, playback] {
        if (playback->next >= playback->steps.size()) {
            --m_playing;
            playback->sink.finish();
            return;
        }
        const ScriptedReply::Step &step = playback->steps.at(playback->next++);
        if (step.event) {
            playback->sink.send(*step.event);
        } else if (step.error) {
            --m_playing;
            playback->sink.fail(step.error);
            return;
        } else {
            // `next` has already moved past the hold, so playing resumes with the step after it.
            --m_playing;
            m_held.append(playback);
            Q_EMIT holding();
            return;
        }
        play(playback);
    });
}
