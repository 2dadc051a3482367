/*
 * Supplies an error's text, as a C string or as a sentence for any exception.
 */
#include "streamerror.h"

const char *StreamError::what() const noexcept
{
    // Kept in a member because the returned pointer must outlive this call.
    m_what = errorDescription().toUtf8();
    return m_what.constData();
}

QString StreamError::describe(const std::exception_ptr &error)
{
    try {
        std::rethrow_exception(error);
    } catch (const StreamError &failure) {
        return failure.errorDescription();
    } catch (const std::exception &failure) {
        return QString::fromUtf8(failure.what());
    } catch (...) {
        return QStringLiteral("The response ended unexpectedly.");
    }
}
