/*
 * Runs SQL on a database file over a connection that lives only for the call. Both entry points
 * open it through the same helper, and a failed open, prepare or exec ends the process through
 * qFatal, so callers have no error to handle.
 */
#include "indexrows.h"

#include "indextokenizer.h"

#include <QFile>
#include <sqlite3.h>

namespace {

sqlite3 *openDatabase(const QString &database)
{
    sqlite3 *db = nullptr;
    if (sqlite3_open_v2(QFile::encodeName(database).constData(), &db, SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE,
                        nullptr)
        != SQLITE_OK)
        qFatal("cannot open %s", qPrintable(database));
    // Waits up to ten seconds for another connection's lock before giving up as busy.
    sqlite3_busy_timeout(db, 10000);
    // SQLite keeps tokenizers per connection, so each new one needs this before it touches a table
    // that uses them.
    IndexTokenizer::registerWith(db);
    return db;
}

}  // namespace

namespace IndexRows {

QStringList query(const QString &database, const QString &sql)
{
    sqlite3 *db = openDatabase(database);
    sqlite3_stmt *statement = nullptr;
    if (sqlite3_prepare_v2(db, sql.toUtf8().constData(), -1, &statement, nullptr) != SQLITE_OK)
        qFatal("cannot prepare %s: %s", qPrintable(sql), sqlite3_errmsg(db));
    QStringList rows;
    while (sqlite3_step(statement) == SQLITE_ROW) {
        QStringList columns;
        // A NULL column joins as empty text: 1, NULL, 2 gives 1||2.
        for (int i = 0; i < sqlite3_column_count(statement); ++i)
            columns.append(QString::fromUtf8(reinterpret_cast<const char *>(sqlite3_column_text(statement, i))));
        rows.append(columns.join(QLatin1Char('|')));
    }
    sqlite3_finalize(statement);
    sqlite3_close(db);
    return rows;
}

void exec(const QString &database, const QString &sql)
{
    sqlite3 *db = openDatabase(database);
    char *error = nullptr;
    if (sqlite3_exec(db, sql.toUtf8().constData(), nullptr, nullptr, &error) != SQLITE_OK)
        qFatal("cannot run %s: %s", qPrintable(sql), error);
    sqlite3_close(db);
}

}  // namespace IndexRows
