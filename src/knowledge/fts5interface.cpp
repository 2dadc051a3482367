/*
 * Fetches a connection's FTS5 interface: SQLite fills the bound pointer when the statement is
 * stepped, and a failed prepare leaves it null.
 */
#include "fts5interface.h"

namespace Fts5Interface {

fts5_api *of(sqlite3 *db)
{
    fts5_api *api = nullptr;
    sqlite3_stmt *statement = nullptr;
    if (sqlite3_prepare_v2(db, "SELECT fts5(?1)", -1, &statement, nullptr) == SQLITE_OK) {
        sqlite3_bind_pointer(statement, 1, &api, "fts5_api_ptr", nullptr);
        sqlite3_step(statement);
    }
    sqlite3_finalize(statement);
    return api;
}

}  // namespace Fts5Interface
