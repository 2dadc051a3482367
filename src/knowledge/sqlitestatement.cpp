/*
 * Owns one SQLite statement from preparing to finalizing and passes SQLite's result codes on. A
 * statement that failed to prepare, or was moved from, holds null; binding and stepping then
 * report failure without reaching SQLite. The column readers have no such check and need a current
 * row, so call them only after step returned SQLITE_ROW.
 */
#include "sqlitestatement.h"

#include <sqlite3.h>
#include <utility>

SqliteStatement::SqliteStatement(sqlite3 *db, const char *sql, bool persistent)
{
    m_prepareResult = db
        ? sqlite3_prepare_v3(db, sql, -1, persistent ? SQLITE_PREPARE_PERSISTENT : 0, &m_statement, nullptr)
        : SQLITE_MISUSE;
    if (m_prepareResult != SQLITE_OK) {
        // Finalizing a null statement does nothing, so this needs no check, nor does the
        // destructor.
        sqlite3_finalize(m_statement);
        m_statement = nullptr;
    }
}

SqliteStatement::~SqliteStatement()
{
    sqlite3_finalize(m_statement);
}

// The source is left with null, so the statement is finalized once.
SqliteStatement::SqliteStatement(SqliteStatement &&other) noexcept
    : m_statement(std::exchange(other.m_statement, nullptr)), m_prepareResult(other.m_prepareResult)
{}

SqliteStatement &SqliteStatement::operator=(SqliteStatement &&other) noexcept
{
    if (this != &other) {
        sqlite3_finalize(m_statement);
        m_statement = std::exchange(other.m_statement, nullptr);
        m_prepareResult = other.m_prepareResult;
    }
    return *this;
}

bool SqliteStatement::bind(int index, const QString &value)
{
    // The bytes die when this returns, so SQLITE_TRANSIENT has SQLite take its own copy.
    const QByteArray utf8 = value.toUtf8();
    return m_statement
        && sqlite3_bind_text(m_statement, index, utf8.constData(), int(utf8.size()), SQLITE_TRANSIENT) == SQLITE_OK;
}

bool SqliteStatement::bind(int index, qint64 value)
{
    return m_statement && sqlite3_bind_int64(m_statement, index, value) == SQLITE_OK;
}

bool SqliteStatement::bind(int index, double value)
{
    return m_statement && sqlite3_bind_double(m_statement, index, value) == SQLITE_OK;
}

int SqliteStatement::step()
{
    return m_statement ? sqlite3_step(m_statement) : SQLITE_MISUSE;
}

bool SqliteStatement::run()
{
    // The result is kept before the reset, which also clears the bindings. A statement that yields
    // a row counts as not finished.
    const int result = step();
    reset();
    return result == SQLITE_DONE;
}

void SqliteStatement::reset()
{
    if (m_statement) {
        sqlite3_reset(m_statement);
        sqlite3_clear_bindings(m_statement);
    }
}

QString SqliteStatement::text(int column) const
{
    // The text is fetched before its length, so that the byte count is that of the UTF-8 form.
    const auto *data = reinterpret_cast<const char *>(sqlite3_column_text(m_statement, column));
    return data ? QString::fromUtf8(data, sqlite3_column_bytes(m_statement, column)) : QString();
}

qint64 SqliteStatement::integer(int column) const
{
    return sqlite3_column_int64(m_statement, column);
}

double SqliteStatement::real(int column) const
{
    return sqlite3_column_double(m_statement, column);
}
