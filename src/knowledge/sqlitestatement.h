#pragma once

#include <QString>

struct sqlite3;
struct sqlite3_stmt;

// One prepared statement of fixed text; values are always bound, never spliced in. Failures
// are results: prepare, bind and step report the SQLite result code.
class SqliteStatement {
public:
    SqliteStatement() = default;
    // Persistent statements are kept for the connection's life and reset between uses.
    SqliteStatement(sqlite3 *db, const char *sql, bool persistent = false);
    ~SqliteStatement();
    SqliteStatement(SqliteStatement &&other) noexcept;
    SqliteStatement &operator=(SqliteStatement &&other) noexcept;
    SqliteStatement(const SqliteStatement &) = delete;
    SqliteStatement &operator=(const SqliteStatement &) = delete;

    bool isValid() const
    {
        return m_statement != nullptr;
    }
    // The result of preparing it: SQLITE_OK when it is valid.
    int prepareResult() const
    {
        return m_prepareResult;
    }

    // Parameters count from 1. Text goes in as copied UTF-8.
    bool bind(int index, const QString &value);
    bool bind(int index, qint64 value);
    bool bind(int index, double value);

    // SQLITE_ROW, SQLITE_DONE or an error code.
    int step();
    // Steps once and resets: whether the statement ran to its end.
    bool run();
    // Ready to bind and step again, bindings cleared.
    void reset();

    QString text(int column) const;  // NULL reads as empty text
    qint64 integer(int column) const;
    double real(int column) const;

private:
    sqlite3_stmt *m_statement = nullptr;
    int m_prepareResult = 0;
};
