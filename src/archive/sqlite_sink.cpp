#include "archive/sqlite_sink.h"

#include <sqlite3.h>

#include "archive/column_names.h"
#include "archive/record_times.h"

namespace kx {

namespace {

constexpr int kTimeColumns = 5;  // rx_time, rx_unix_ms, obc_time, obc_unix, frame

std::string InsertSql() {
    std::string sql =
        "INSERT OR IGNORE INTO records (rx_time, rx_unix_ms, obc_time, obc_unix, frame";
    for (const std::string& name : ChannelColumnNames()) sql += ", " + name;
    sql += ") VALUES (?";
    for (int i = 1; i < kTimeColumns + kChannelCount; ++i) sql += ", ?";
    sql += ")";
    return sql;
}

}  // namespace

std::string SqliteSink::CreateTableSql() {
    std::string sql =
        "CREATE TABLE IF NOT EXISTS records (\n"
        "    rx_time TEXT NOT NULL,\n"
        "    rx_unix_ms INTEGER,\n"
        "    obc_time TEXT NOT NULL,\n"
        "    obc_unix INTEGER,\n"
        "    frame BLOB NOT NULL,\n";
    for (const std::string& name : ChannelColumnNames()) sql += "    " + name + " REAL,\n";
    sql += "    UNIQUE (rx_time, frame)\n);\n";
    sql +=
        "CREATE INDEX IF NOT EXISTS records_rx_unix_ms ON records (rx_unix_ms);\n"
        "CREATE INDEX IF NOT EXISTS records_obc_unix ON records (obc_unix);\n";
    return sql;
}

SqliteSink::SqliteSink(const std::string& path, Commit commit) : path_(path), commit_(commit) {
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
    if (!Execute(CreateTableSql().c_str())) return;
    if (sqlite3_prepare_v2(db_, InsertSql().c_str(), -1, &insert_, nullptr) != SQLITE_OK) {
        FailWithDatabaseError("cannot prepare the insert into");
        return;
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
    if (const auto rxMillis = ReceptionUnixMillis(record.RxTimestamp)) {
        sqlite3_bind_int64(s, 2, *rxMillis);
    } else {
        sqlite3_bind_null(s, 2);
    }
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
    if (receptions_ && !receptions_->Add(record.RxTimestamp, archived.frame, record.RxTimestamp)) {
        return FailWithDatabaseError("cannot add a reception to");
    }
    return true;
}

bool SqliteSink::ListReceptions(std::string station) {
    if (!Error().empty()) return false;
    receptions_ = std::make_unique<ReceptionTable>();
    const std::string error = receptions_->Open(db_, std::move(station));
    return error.empty() || Fail("database " + path_ + ": " + error);
}

bool SqliteSink::WriteHeardAgain(const HeardAgainCopy& copy) {
    if (!Error().empty()) return false;
    if (receptions_ && !receptions_->AddCopy(copy.frame, copy.first.rxMillis, copy.rxTimestamp)) {
        return FailWithDatabaseError("cannot add a reception to");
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
    receptions_.reset();
    sqlite3_finalize(insert_);
    insert_ = nullptr;
    if (db_ && sqlite3_close(db_) != SQLITE_OK && Error().empty()) {
        FailWithDatabaseError("cannot close");
    }
    db_ = nullptr;
}

}  // namespace kx
