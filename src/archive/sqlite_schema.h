#pragma once
// The layout of the SQLite archive and its version, kept in the database's user_version:
//   0  the first layout: channel columns named from the captions ("obc_boot_cout",
//      "sminus_band_tx_count"),
//   1  channel columns named by the channels' keys.
// A database of an older layout is brought to this one in place; a newer one is refused.

#include <string>

struct sqlite3;

namespace kx {

inline constexpr int kSqliteSchemaVersion = 1;

// Creates the table of a new database, or renames the columns of an older layout and records
// the version; the caller holds a write transaction, so all of it happens or none. Returns why
// the database cannot be used, or empty.
std::string PrepareSqliteSchema(sqlite3* db);

}  // namespace kx
