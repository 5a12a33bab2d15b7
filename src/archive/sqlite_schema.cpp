#include "archive/sqlite_schema.h"

#include <sqlite3.h>

#include "decode/channel_table.h"

namespace kx {

namespace {

// Layout 0 named two columns after caption slips; every other column already was the key.
struct ColumnRename {
    const char* from;
    const char* to;
};
constexpr ColumnRename kRenamesFromLayout0[] = {
    {"obc_boot_cout", "obc_boot_count"},
    {"sminus_band_tx_count", "s_band_tx_count"},
};

std::string DatabaseError(sqlite3* db) {
    return sqlite3_errmsg(db);
}

// Runs a statement that gives one integer (a PRAGMA or a count).
bool QueryInt(sqlite3* db, const std::string& sql, long long& value) {
    sqlite3_stmt* statement = nullptr;
    if (sqlite3_prepare_v2(db, sql.c_str(), -1, &statement, nullptr) != SQLITE_OK) return false;
    const bool ok = sqlite3_step(statement) == SQLITE_ROW;
    if (ok) value = sqlite3_column_int64(statement, 0);
    sqlite3_finalize(statement);
    return ok;
}

bool HasColumn(sqlite3* db, const char* column, bool& has) {
    long long count = 0;
    char* sql = sqlite3_mprintf("SELECT count(*) FROM pragma_table_info('records') WHERE name = %Q",
                                column);
    const bool ok = sql && QueryInt(db, sql, count);
    sqlite3_free(sql);
    has = count > 0;
    return ok;
}

bool Execute(sqlite3* db, const std::string& sql) {
    return sqlite3_exec(db, sql.c_str(), nullptr, nullptr, nullptr) == SQLITE_OK;
}

std::string CreateTableSql() {
    std::string sql =
        "CREATE TABLE IF NOT EXISTS records (\n"
        "    rx_time TEXT NOT NULL,\n"
        "    rx_unix_ms INTEGER,\n"
        "    obc_time TEXT NOT NULL,\n"
        "    obc_unix INTEGER,\n"
        "    frame BLOB NOT NULL,\n";
    for (const ChannelDef& channel : kChannelTable) {
        sql += "    ";
        sql += channel.key;
        sql += " REAL,\n";
    }
    sql += "    UNIQUE (rx_time, frame)\n);\n";
    sql +=
        "CREATE INDEX IF NOT EXISTS records_rx_unix_ms ON records (rx_unix_ms);\n"
        "CREATE INDEX IF NOT EXISTS records_obc_unix ON records (obc_unix);\n";
    return sql;
}

}  // namespace

std::string PrepareSqliteSchema(sqlite3* db) {
    long long version = 0;
    if (!QueryInt(db, "PRAGMA user_version", version)) return DatabaseError(db);
    if (version > kSqliteSchemaVersion) {
        return "made by a newer version of this program (layout " + std::to_string(version) +
               "; this version knows layouts up to " + std::to_string(kSqliteSchemaVersion) +
               "): use that version, or another database";
    }
    if (version == 0) {
        // A table of layout 0 keeps its rows: its columns are renamed, not copied.
        for (const ColumnRename& rename : kRenamesFromLayout0) {
            bool hasOld = false;
            bool hasNew = false;
            if (!HasColumn(db, rename.from, hasOld) || !HasColumn(db, rename.to, hasNew)) {
                return DatabaseError(db);
            }
            if (hasOld && !hasNew &&
                !Execute(db, std::string("ALTER TABLE records RENAME COLUMN ") + rename.from +
                                 " TO " + rename.to)) {
                return DatabaseError(db);
            }
        }
    }
    if (!Execute(db, CreateTableSql())) return DatabaseError(db);
    if (version != kSqliteSchemaVersion &&
        !Execute(db, "PRAGMA user_version = " + std::to_string(kSqliteSchemaVersion))) {
        return DatabaseError(db);
    }
    return {};
}

}  // namespace kx
