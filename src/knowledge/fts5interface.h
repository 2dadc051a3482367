#pragma once

#include <sqlite3.h>

// The full-text engine's extension interface of one connection (tokenizers, ranking functions);
// null when the library was built without it.
namespace Fts5Interface {
fts5_api *of(sqlite3 *db);
}  // namespace Fts5Interface
