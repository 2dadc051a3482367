#include "streamerror.h"

const char *StreamError::what() const noexcept
{
    m_what = errorDescription().toUtf8();
    return m_what.constData();
}
