#pragma once
// The layout of the SQLite archive and its version, kept in the database's user_version:
//   0  the first layout: channel columns named from the captions ("obc_boot_cout",
//      "sminus_band_tx_count"),
//   1  channel columns named by the channels' keys,
//   2  the times in milliseconds (and obc_unix) declared BIGINT, so that readers which take
//      an INTEGER column for 32 bits (GDAL, and so QGIS) read them whole; the reception times
//      of live runs in the text the day's log gives them (with " UTC"); the alarms named by
//      their record (its reception time and frame).
// A database of an older layout is brought to this one in place; a newer one is refused.

#include <string>

struct sqlite3;

namespace kx {

inline constexpr int kSqliteSchemaVersion = 2;

// The statements that create the records table and its indexes in this layout.
std::string CreateTableSql();

// The statements that create the alarms table (made only when limits are in use).
std::string CreateAlarmsTableSql();

// Creates the table of a new database, or brings the tables of an older layout to this one and
// records the version; the caller holds a write transaction, so all of it happens or none.
// Returns why the database cannot be used, or empty.
std::string PrepareSqliteSchema(sqlite3* db);

}  // namespace kx
