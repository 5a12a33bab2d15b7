#pragma once
// The layout of the PostgreSQL archive: the tables, columns and keys of the SQLite archive
// (sqlite_schema.h, reception_table.h), each column with the
// PostgreSQL type of its SQLite one (TEXT text, INTEGER bigint, REAL double precision, BLOB
// bytea), and beside `rx_unix_ms` a column `rx_at` (timestamptz) for dashboards. Table `derived`
// is added when derived channels are in use, and a column when a key is new to it. The layout's
// version, the SQLite archive's numbering, is kept in the one row of table kestralix_layout.

#include <string>
#include <vector>

namespace kx {

class PostgresConnection;

// Which tables besides `records` an archive run writes.
struct PostgresTables {
    bool receptions = false;  // --dedupe
    bool alarms = false;      // --limits
    // --channels: table `derived` (derived_table.h) with a column for each of these keys.
    std::vector<std::string> derivedKeys;
};

// The statements that create the tables of this layout (and the version row).
std::string PostgresCreateSql(const PostgresTables& tables);

// Makes the tables of a new database, or checks the layout of one made before and adds the
// tables `tables` asks for, all in one transaction under a lock that other runs starting at
// the same time wait for. A database of a newer layout, or one whose `records` table was not
// made by this program, is refused with nothing changed. Returns why, or empty.
std::string PreparePostgresSchema(PostgresConnection& connection, const PostgresTables& tables);

}  // namespace kx
