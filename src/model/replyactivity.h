#pragma once

#include <QMetaObject>
#include <QNetworkReply>
#include <QObject>

#include <array>
#include <coroutine>

// Resumes on the reply's next sign of life: its headers, more data, an error, its end or its
// destruction.
// Ready at once when data or the end is already there.
class ReplyActivity {
public:
    explicit ReplyActivity(QNetworkReply *reply) : m_reply(reply) {}

    bool await_ready() const noexcept
    {
        return !m_reply || m_reply->isFinished() || m_reply->bytesAvailable() > 0;
    }
    void await_suspend(std::coroutine_handle<> handle)
    {
        auto resume = [this, handle] {
            for (auto &connection : m_connections)
                QObject::disconnect(connection);
            handle.resume();
        };
        m_connections = {
            QObject::connect(m_reply, &QNetworkReply::metaDataChanged, resume),
            QObject::connect(m_reply, &QNetworkReply::readyRead, resume),
            QObject::connect(m_reply, &QNetworkReply::errorOccurred, resume),
            QObject::connect(m_reply, &QNetworkReply::finished, resume),
            QObject::connect(m_reply, &QObject::destroyed, resume),
        };
    }
    void await_resume() const noexcept {}

private:
    QNetworkReply *m_reply;
    std::array<QMetaObject::Connection, 5> m_connections;
};
