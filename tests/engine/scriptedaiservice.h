#pragma once

#include "aiservice.h"

#include <QList>
#include <QObject>
#include <QString>
#include <exception>
#include <functional>
#include <memory>
#include <optional>

// One scripted reply of a model: events, pauses and an ending, played in order, each step on
// its own turn of the event loop.
class ScriptedReply {
public:
    // An event, an error that ends the stream, or a pause until the service's release().
    struct Step {
        std::optional<AIServiceEvent> event;
        std::exception_ptr error;
        bool hold = false;
    };

    ScriptedReply &text(const QString &delta);
    ScriptedReply &toolCall(const QString &id, const QString &name, const QString &inputJSON);
    ScriptedReply &usage(qint64 inputTokens, qint64 outputTokens);
    ScriptedReply &turnComplete();
    ScriptedReply &hold();
    // Ends the stream with this error instead of normally.
    template <typename E>
    ScriptedReply &fail(E error)
    {
        Step step;
        step.error = std::make_exception_ptr(std::move(error));
        m_steps.append(std::move(step));
        return *this;
    }

    const QList<Step> &steps() const
    {
        return m_steps;
    }

private:
    template <typename Event>
    ScriptedReply &add(Event event)
    {
        Step &step = m_steps.emplaceBack();
        step.event.emplace(std::move(event));
        return *this;
    }

    QList<Step> m_steps;
};

// A model backend that plays scripted replies, one per stream() call, and keeps what each call
// was sent.
class ScriptedAIService : public QObject, public AIService {
    Q_OBJECT
public:
    struct Request {
        QList<ChatMessage> messages;
        QList<AIToolDefinition> tools;
    };

    explicit ScriptedAIService(bool replaysToolStructure = false, QString modelName = QStringLiteral("scripted-model"));

    void enqueue(const ScriptedReply &reply);
    // Replies for calls beyond the queue, by the call's 0-based number.
    void setFallback(std::function<ScriptedReply(int call)> fallback)
    {
        m_fallback = std::move(fallback);
    }
    // Continues every reply that holds.
    void release();

    const QList<Request> &requests() const
    {
        return m_requests;
    }
    qsizetype streamCount() const
    {
        return m_requests.size();
    }
    qsizetype holdingCount() const
    {
        return m_held.size();
    }
    // Replies still playing, not counting those that hold.
    int playingCount() const
    {
        return m_playing;
    }

    QString modelName() const override
    {
        return m_modelName;
    }
    bool replaysToolStructure() const override
    {
        return m_replaysToolStructure;
    }
    EventStream stream(const QList<ChatMessage> &messages, const QList<AIToolDefinition> &tools) override;

Q_SIGNALS:
    void holding();

private:
    struct Playback;
    void play(const std::shared_ptr<Playback> &playback);

    bool m_replaysToolStructure;
    QString m_modelName;
    QList<ScriptedReply> m_queue;
    std::function<ScriptedReply(int)> m_fallback;
    QList<Request> m_requests;
    QList<std::shared_ptr<Playback>> m_held;
    int m_playing = 0;
};
