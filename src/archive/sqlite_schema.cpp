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

bool HasColumn(sqlite3* db, const char* table, const char* column, bool& has) {
    long long count = 0;
    char* sql = sqlite3_mprintf("SELECT count(*) FROM pragma_table_info(%Q) WHERE name = %Q", table,
                                column);
    const bool ok = sql && QueryInt(db, sql, count);
    sqlite3_free(sql);
    has = count > 0;
    return ok;
}

bool Execute(sqlite3* db, const std::string& sql) {
    return sqlite3_exec(db, sql.c_str(), nullptr, nullptr, nullptr) == SQLITE_OK;
}

bool HasTable(sqlite3* db, const char* table, bool& has) {
    long long count = 0;
    char* sql = sqlite3_mprintf(
        "SELECT count(*) FROM sqlite_master WHERE type = 'table' AND name = %Q", table);
    const bool ok = sql && QueryInt(db, sql, count);
    sqlite3_free(sql);
    has = count > 0;
    return ok;
}

// A reception time as live runs before layout 2 stored it: the day's log's text without its
// " UTC" (no file gives that text: a text timestamp frame ends in "UTC", a binary one has no
// milliseconds).
constexpr const char* kLiveTimeWithoutUtc =
    "'[0-9][0-9][0-9][0-9]-[0-9][0-9]-[0-9][0-9] [0-9][0-9]:[0-9][0-9]:[0-9][0-9].[0-9][0-9][0-9]'";

// The live runs' texts get their " UTC", so that importing their day's logs finds their
// records. A record that is there twice already (its log was imported) keeps the log's row;
// its receptions and alarms likewise.
bool GiveLiveTimesTheirUtc(sqlite3* db) {
    const std::string live = kLiveTimeWithoutUtc;
    const auto withUtc = [&live](const std::string& column) {
        return column + " = CASE WHEN " + column + " GLOB " + live + " THEN " + column +
               " || ' UTC' ELSE " + column + " END";
    };
    const struct {
        const char* table;
        std::string set;
        std::string where;
    } tables[] = {
        {"records", withUtc("rx_time"), "rx_time GLOB " + live},
        {"receptions", withUtc("record_rx_time") + ", " + withUtc("rx_time"),
         "record_rx_time GLOB " + live + " OR rx_time GLOB " + live},
        {"alarms", withUtc("rx_time"), "rx_time GLOB " + live},
    };
    for (const auto& t : tables) {
        bool has = false;
        if (!HasTable(db, t.table, has)) return false;
        if (!has) continue;
        if (!Execute(db, std::string("UPDATE OR IGNORE ") + t.table + " SET " + t.set + " WHERE " +
                             t.where) ||
            !Execute(db, std::string("DELETE FROM ") + t.table + " WHERE " + t.where)) {
            return false;
        }
    }
    return true;
}

// An alarms table of layout 1 had no frame: its rows get the frame of the record with their
// reception time whose channel holds their value (an empty one where no record does).
bool NameTheRecordsOfAlarms(sqlite3* db) {
    bool has = false;
    bool hasFrame = false;
    if (!HasTable(db, "alarms", has) || !HasColumn(db, "alarms", "frame", hasFrame)) return false;
    if (!has || hasFrame) return true;
    std::string frameOfRecord = "CASE old.channel";
    for (const ChannelDef& channel : kChannelTable) {
        frameOfRecord += std::string(" WHEN '") + channel.key +
                         "' THEN (SELECT frame FROM records WHERE records.rx_time = old.rx_time "
                         "AND records." +
                         channel.key + " = old.value LIMIT 1)";
    }
    frameOfRecord += " END";
    return Execute(db,
                   "DROP INDEX IF EXISTS alarms_rx_unix_ms;"
                   "ALTER TABLE alarms RENAME TO alarms_layout1;" +
                       CreateAlarmsTableSql() +
                       "INSERT OR IGNORE INTO alarms "
                       "(rx_time, rx_unix_ms, frame, channel, value, level, bound) "
                       "SELECT rx_time, rx_unix_ms, coalesce(" +
                       frameOfRecord +
                       ", X''), channel, value, level, bound FROM alarms_layout1 AS old;"
                       "DROP TABLE alarms_layout1;");
}

// Declares the columns of times BIGINT in the tables' statements. The types share INTEGER's
// affinity, so the rows stay as they are and only the statements change (SQLite's documented
// way for such a change: the schema's text, then its version number).
bool DeclareTimesBigint(sqlite3* db) {
    long long schemaVersion = 0;
    int writable = 0;
    if (!QueryInt(db, "PRAGMA schema_version", schemaVersion) ||
        sqlite3_db_config(db, SQLITE_DBCONFIG_WRITABLE_SCHEMA, 1, &writable) != SQLITE_OK) {
        return false;
    }
    const bool done =
        Execute(db,
                "UPDATE sqlite_master SET sql = replace(replace(sql, 'rx_unix_ms INTEGER', "
                "'rx_unix_ms BIGINT'), 'obc_unix INTEGER', 'obc_unix BIGINT') "
                "WHERE type = 'table' AND name IN ('records', 'receptions')") &&
        Execute(db, "PRAGMA schema_version = " + std::to_string(schemaVersion + 1));
    sqlite3_db_config(db, SQLITE_DBCONFIG_WRITABLE_SCHEMA, 0, &writable);
    return done;
}

}  // namespace

std::string CreateTableSql() {
    std::string sql =
        "CREATE TABLE IF NOT EXISTS records (\n"
        "    rx_time TEXT NOT NULL,\n"
        "    rx_unix_ms BIGINT,\n"
        "    obc_time TEXT NOT NULL,\n"
        "    obc_unix BIGINT,\n"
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

std::string CreateAlarmsTableSql() {
    // One row per change of a channel's alarm level, named by its record (reception time text
    // and frame) and channel; a re-import of the same records finds its rows there already.
    return "CREATE TABLE IF NOT EXISTS alarms (\n"
           "    rx_time TEXT NOT NULL,\n"
           "    rx_unix_ms BIGINT,\n"
           "    frame BLOB NOT NULL,\n"
           "    channel TEXT NOT NULL,\n"
           "    value REAL NOT NULL,\n"
           "    level TEXT NOT NULL,\n"
           "    bound TEXT NOT NULL,\n"
           "    UNIQUE (rx_time, frame, channel, level)\n);\n"
           "CREATE INDEX IF NOT EXISTS alarms_rx_unix_ms ON alarms (rx_unix_ms);\n";
}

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
            if (!HasColumn(db, "records", rename.from, hasOld) ||
                !HasColumn(db, "records", rename.to, hasNew)) {
                return DatabaseError(db);
            }
            if (hasOld && !hasNew &&
                !Execute(db, std::string("ALTER TABLE records RENAME COLUMN ") + rename.from +
                                 " TO " + rename.to)) {
                return DatabaseError(db);
            }
        }
    }
    if (version < 2 &&
        (!GiveLiveTimesTheirUtc(db) || !NameTheRecordsOfAlarms(db) || !DeclareTimesBigint(db))) {
        return DatabaseError(db);
    }
    if (!Execute(db, CreateTableSql())) return DatabaseError(db);
    if (version != kSqliteSchemaVersion &&
        !Execute(db, "PRAGMA user_version = " + std::to_string(kSqliteSchemaVersion))) {
        return DatabaseError(db);
    }
    return {};
}

}  // namespace kx
