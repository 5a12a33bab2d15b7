#include "archive/sqlite_sink.h"

#include <sqlite3.h>

#include "archive/record_times.h"
#include "archive/sqlite_schema.h"

namespace kx {

namespace {

constexpr int kTimeColumns = 5;  // rx_time, rx_unix_ms, obc_time, obc_unix, frame

std::string InsertSql() {
    std::string sql =
        "INSERT OR IGNORE INTO records (rx_time, rx_unix_ms, obc_time, obc_unix, frame";
    for (const ChannelDef& channel : kChannelTable) {
        sql += ", ";
        sql += channel.key;
    }
    sql += ") VALUES (?";
    for (int i = 1; i < kTimeColumns + kChannelCount; ++i) sql += ", ?";
    sql += ")";
    return sql;
}

void BindMillis(sqlite3_stmt* s, int column, std::optional<std::int64_t> millis) {
    if (millis) {
        sqlite3_bind_int64(s, column, *millis);
    } else {
        sqlite3_bind_null(s, column);
    }
}

constexpr const char* kInsertAlarmSql =
    "INSERT OR IGNORE INTO alarms (rx_time, rx_unix_ms, channel, value, level, bound) "
    "VALUES (?, ?, ?, ?, ?, ?)";

}  // namespace

std::string SqliteSink::CreateAlarmsTableSql() {
    // One row per change of a channel's alarm level; a re-import of the same records finds
    // its rows there already.
    return "CREATE TABLE IF NOT EXISTS alarms (\n"
           "    rx_time TEXT NOT NULL,\n"
           "    rx_unix_ms INTEGER,\n"
           "    channel TEXT NOT NULL,\n"
           "    value REAL NOT NULL,\n"
           "    level TEXT NOT NULL,\n"
           "    bound TEXT NOT NULL,\n"
           "    UNIQUE (rx_time, channel, level, value)\n);\n"
           "CREATE INDEX IF NOT EXISTS alarms_rx_unix_ms ON alarms (rx_unix_ms);\n";
}

SqliteSink::SqliteSink(const std::string& path, Commit commit, AlarmsTable alarmsTable)
    : path_(path), commit_(commit) {
    // One thread uses the connection: no locking per call.
    constexpr int kFlags = SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE | SQLITE_OPEN_NOMUTEX;
    if (sqlite3_open_v2(path.c_str(), &db_, kFlags, nullptr) != SQLITE_OK) {
        FailWithDatabaseError("cannot open");
        return;
    }
    // Another program reading the database (a dashboard) may hold it for a moment.
    sqlite3_busy_timeout(db_, 5000);
    // A page cache of 16 MB keeps the indexes of a long import in memory (the default is 2 MB).
    if (!Execute("PRAGMA cache_size=-16384")) return;
    // Live reception commits once per record: the write-ahead log makes that cheap.
    if (commit_ == Commit::EachRecord && !Execute("PRAGMA journal_mode=WAL")) return;
    if (commit_ == Commit::EachRecord && !Execute("PRAGMA synchronous=NORMAL")) return;
    if (!Execute("BEGIN IMMEDIATE")) return;
    inTransaction_ = true;
    if (const std::string refused = PrepareSqliteSchema(db_); !refused.empty()) {
        Fail("database " + path_ + ": " + refused);
        return;
    }
    if (sqlite3_prepare_v2(db_, InsertSql().c_str(), -1, &insert_, nullptr) != SQLITE_OK) {
        FailWithDatabaseError("cannot prepare the insert into");
        return;
    }
    if (alarmsTable == AlarmsTable::With) {
        if (!Execute(CreateAlarmsTableSql().c_str())) return;
        if (sqlite3_prepare_v2(db_, kInsertAlarmSql, -1, &insertAlarm_, nullptr) != SQLITE_OK) {
            FailWithDatabaseError("cannot prepare the insert of alarms into");
            return;
        }
    }
    if (commit_ == Commit::EachRecord) {
        if (!Execute("COMMIT")) return;
        inTransaction_ = false;
    }
}

SqliteSink::~SqliteSink() {
    Abandon();
}

bool SqliteSink::Execute(const char* sql) {
    char* message = nullptr;
    if (sqlite3_exec(db_, sql, nullptr, nullptr, &message) == SQLITE_OK) return true;
    std::string reason = message ? message : sqlite3_errmsg(db_);
    sqlite3_free(message);
    return Fail("database " + path_ + ": " + reason);
}

bool SqliteSink::FailWithDatabaseError(const std::string& what) {
    return Fail(what + " database " + path_ + ": " + (db_ ? sqlite3_errmsg(db_) : "out of memory"));
}

bool SqliteSink::Write(const ArchivedRecord& archived) {
    if (!Error().empty()) return false;
    const TelemetryRecord& record = archived.record;
    sqlite3_stmt* s = insert_;
    sqlite3_reset(s);
    sqlite3_bind_text(s, 1, record.RxTimestamp.data(), static_cast<int>(record.RxTimestamp.size()),
                      SQLITE_STATIC);
    const auto rxMillis = ReceptionUnixMillis(record.RxTimestamp);
    BindMillis(s, 2, rxMillis);
    sqlite3_bind_text(s, 3, record.ObcTimestamp.data(),
                      static_cast<int>(record.ObcTimestamp.size()), SQLITE_STATIC);
    if (const auto obc = OnBoardUnixSeconds(archived.frame)) {
        sqlite3_bind_int64(s, 4, *obc);
    } else {
        sqlite3_bind_null(s, 4);
    }
    sqlite3_bind_blob(s, 5, archived.frame.data(), static_cast<int>(archived.frame.size()),
                      SQLITE_STATIC);
    for (int i = 0; i < kChannelCount; ++i) {
        sqlite3_bind_double(s, kTimeColumns + 1 + i,
                            record.ChannelValues[static_cast<std::size_t>(i)]);
    }
    if (sqlite3_step(s) != SQLITE_DONE) {
        FailWithDatabaseError("cannot add a record to");
        sqlite3_reset(s);
        return false;
    }
    added_ += sqlite3_changes(db_);
    return archived.alarms.empty() || WriteAlarms(archived, rxMillis);
}

bool SqliteSink::WriteAlarms(const ArchivedRecord& archived, std::optional<std::int64_t> rxMillis) {
    if (!insertAlarm_) return true;  // no limits in use
    const std::string& rxTime = archived.record.RxTimestamp;
    sqlite3_stmt* s = insertAlarm_;
    for (const AlarmEvent& event : archived.alarms) {
        const char* key = kChannelTable[static_cast<std::size_t>(event.channel)].key;
        const std::string_view level = AlarmLevelText(event.level);
        const std::string_view bound = AlarmBoundText(event.bound);
        sqlite3_reset(s);
        sqlite3_bind_text(s, 1, rxTime.data(), static_cast<int>(rxTime.size()), SQLITE_STATIC);
        BindMillis(s, 2, rxMillis);
        sqlite3_bind_text(s, 3, key, -1, SQLITE_STATIC);
        sqlite3_bind_double(s, 4, event.value);
        sqlite3_bind_text(s, 5, level.data(), static_cast<int>(level.size()), SQLITE_STATIC);
        sqlite3_bind_text(s, 6, bound.data(), static_cast<int>(bound.size()), SQLITE_STATIC);
        if (sqlite3_step(s) != SQLITE_DONE) {
            FailWithDatabaseError("cannot add an alarm to");
            sqlite3_reset(s);
            return false;
        }
        alarmsAdded_ += sqlite3_changes(db_);
    }
    return true;
}

bool SqliteSink::Finish() {
    if (!Error().empty()) {
        Abandon();
        return false;
    }
    if (inTransaction_) {
        if (!Execute("COMMIT")) {
            Abandon();
            return false;
        }
        inTransaction_ = false;
    }
    Close();
    return true;
}

void SqliteSink::Abandon() {
    if (db_ && inTransaction_) sqlite3_exec(db_, "ROLLBACK", nullptr, nullptr, nullptr);
    inTransaction_ = false;
    Close();
}

void SqliteSink::Close() {
    sqlite3_finalize(insert_);
    insert_ = nullptr;
    sqlite3_finalize(insertAlarm_);
    insertAlarm_ = nullptr;
    if (db_ && sqlite3_close(db_) != SQLITE_OK && Error().empty()) {
        FailWithDatabaseError("cannot close");
    }
    db_ = nullptr;
}

}  // namespace kx
