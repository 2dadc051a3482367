#pragma once

#include "streamerror.h"

#include <QtGlobal>

// A hosted provider refused the request. Status 0 stands for a response that was not HTTP.
class ServiceError : public StreamError {
public:
    static ServiceError badResponse(qint64 status, const QString &detail = {});

    qint64 status() const
    {
        return m_status;
    }
    // The provider's own error type and message, when it sent one (for the log, not the user).
    QString detail() const
    {
        return m_detail;
    }
    QString errorDescription() const override;

private:
    ServiceError(qint64 status, const QString &detail) : m_status(status), m_detail(detail) {}
    qint64 m_status;
    QString m_detail;
};
