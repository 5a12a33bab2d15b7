#include "archive/sqlite_sink.h"

#include <fcntl.h>
#include <sqlite3.h>
#include <unistd.h>

#include <cstring>

#include "archive/record_times.h"
#include "archive/sqlite_schema.h"
#include "decode/clock.h"
#include "decode/value_text.h"
#include "util/shown_path.h"

namespace kx {

namespace {

constexpr int kTimeColumns = 5;  // rx_time, rx_unix_ms, obc_time, obc_unix, frame

// A record already in the table is skipped; any other rule of the table that refuses a row
// (a CHECK or NOT NULL of the user's) fails the insert.
std::string InsertSql() {
    std::string sql = "INSERT INTO records (rx_time, rx_unix_ms, obc_time, obc_unix, frame";
    for (const ChannelDef& channel : kChannelTable) {
        sql += ", ";
        sql += channel.key;
    }
    sql += ") VALUES (?";
    for (int i = 1; i < kTimeColumns + kChannelCount; ++i) sql += ", ?";
    sql += ") ON CONFLICT (rx_time, frame) DO NOTHING";
    return sql;
}

// Run on a table made without the UNIQUE rule (by hand, or by another program): without it
// every import would add each record again.
constexpr const char* kAddUniqueIndex =
    "CREATE UNIQUE INDEX records_rx_time_frame ON records (rx_time, frame)";

// Whether the existing file at `path` is something other than an SQLite database: not empty
// and without the header every database starts with. SQLite itself would take a file shorter
// than its header for an empty database and overwrite it.
bool IsOtherFile(const std::string& path) {
    const int fd = ::open(path.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
    if (fd < 0) return false;
    static constexpr char kHeader[] = "SQLite format 3";  // and its '\0': 16 bytes
    char start[sizeof kHeader] = {};
    const ssize_t n = ::read(fd, start, sizeof start);
    ::close(fd);
    return n > 0 && (n < static_cast<ssize_t>(sizeof start) ||
                     std::memcmp(start, kHeader, sizeof kHeader) != 0);
}

// Keeps the first failure of a row's bind calls: a value that cannot be bound would be stored
// as NULL, so the row must not be written.
class BindResult {
public:
    void operator()(int result) {
        if (first_ == SQLITE_OK) first_ = result;
    }
    bool Failed() const { return first_ != SQLITE_OK; }
    const char* Reason() const { return sqlite3_errstr(first_); }

private:
    int first_ = SQLITE_OK;
};

constexpr const char* kInsertAlarmSql =
    "INSERT OR IGNORE INTO alarms (rx_time, rx_unix_ms, frame, channel, value, level, bound) "
    "VALUES (?, ?, ?, ?, ?, ?, ?)";

}  // namespace

SqliteSink::SqliteSink(const std::string& path, Commit commit, AlarmsTable alarmsTable)
    : path_(path), commit_(commit) {
    // One thread uses the connection: no locking per call.
    constexpr int kFlags = SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE | SQLITE_OPEN_NOMUTEX;
    if (IsOtherFile(path)) {
        Fail({"database", path, "file is not a database"});
        return;
    }
    if (sqlite3_open_v2(path.c_str(), &db_, kFlags, nullptr) != SQLITE_OK) {
        FailWithDatabaseError("cannot open");
        return;
    }
    sqlite3_busy_timeout(db_, kBusyWaitMs);
    // A page cache of 16 MB keeps the indexes of a long import in memory (the default is 2 MB).
    if (!Execute("PRAGMA cache_size=-16384")) return;
    // Live reception commits once per record: the write-ahead log makes that cheap.
    if (commit_ == Commit::EachRecord && !Execute("PRAGMA journal_mode=WAL")) return;
    if (commit_ == Commit::EachRecord && !Execute("PRAGMA synchronous=NORMAL")) return;
    if (!Execute("BEGIN IMMEDIATE")) return;
    inTransaction_ = true;
    if (const std::string refused = PrepareSqliteSchema(db_); !refused.empty()) {
        Fail({"database", path_, refused});
        return;
    }
    const std::string insert = InsertSql();
    if (sqlite3_prepare_v2(db_, insert.c_str(), -1, &insert_, nullptr) != SQLITE_OK) {
        // The one reason known: a table without the UNIQUE rule, which the ON CONFLICT clause
        // names. It gets the rule, unless it already holds a record twice.
        if (sqlite3_exec(db_, kAddUniqueIndex, nullptr, nullptr, nullptr) != SQLITE_OK) {
            Fail({"", "",
                  "the records table of database " + ShownPath(path_) +
                      " has no UNIQUE (rx_time, frame) rule and cannot get one: " +
                      sqlite3_errmsg(db_)});
            return;
        }
        notes_.push_back("the records table of " + ShownPath(path_) +
                         " had no UNIQUE (rx_time, frame) rule; it was added as the index "
                         "records_rx_time_frame, so that records already there are not added "
                         "again");
        if (sqlite3_prepare_v2(db_, insert.c_str(), -1, &insert_, nullptr) != SQLITE_OK) {
            FailWithDatabaseError("cannot prepare the insert into");
            return;
        }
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
    return Fail({"database", path_, reason + WaitedText()});
}

bool SqliteSink::FailWithDatabaseError(const std::string& what) {
    return Fail(
        {what + " database", path_, db_ ? sqlite3_errmsg(db_) + WaitedText() : "out of memory"});
}

std::string SqliteSink::WaitedText() const {
    if (!db_ || sqlite3_errcode(db_) != SQLITE_BUSY) return {};
    return " (another program kept it locked for the " + std::to_string(kBusyWaitMs / 1000) +
           " s waited)";
}

bool SqliteSink::Write(const ArchivedRecord& archived) {
    if (Failed()) return false;
    if (commit_ == Commit::WholeRun) return Store(archived);
    // Live reception: every record is a transaction of its own, so that no other station adds
    // the same transmission between this record's look-up and its row.
    if (!Execute("BEGIN IMMEDIATE")) return false;
    inTransaction_ = true;
    const bool stored = Store(archived) && Execute("COMMIT");
    if (!stored) sqlite3_exec(db_, "ROLLBACK", nullptr, nullptr, nullptr);
    inTransaction_ = false;
    return stored;
}

bool SqliteSink::Store(const ArchivedRecord& archived) {
    const TelemetryRecord& record = archived.record;
    const auto rxMillis = TimeTextUnixMillis(record.RxTimestamp);
    // A live station's frames are looked up when they arrive: another station may have
    // archived the same transmission since this run read the database's frames. The frame is
    // then a reception of that record, as a copy heard again in an import is: no row, derived
    // values or alarms of its own (an import holds its transaction from that reading on).
    if (commit_ == Commit::EachRecord && receptions_ && rxMillis) {
        bool ok = true;
        const auto found = receptions_->NearestRecord(archived.frame, *rxMillis, ok);
        if (!ok) return FailWithDatabaseError("cannot read");
        if (found && !receptions_->Add(found->rxTime, archived.frame, record.RxTimestamp,
                                       archived.station)) {
            return FailWithDatabaseError("cannot add a reception to");
        }
        if (found) return true;
    }
    sqlite3_stmt* s = insert_;
    sqlite3_reset(s);
    BindResult check;  // the first failure ends the run
    check(sqlite3_bind_text(s, 1, record.RxTimestamp.data(),
                            static_cast<int>(record.RxTimestamp.size()), SQLITE_STATIC));
    check(rxMillis ? sqlite3_bind_int64(s, 2, *rxMillis) : sqlite3_bind_null(s, 2));
    check(sqlite3_bind_text(s, 3, record.ObcTimestamp.data(),
                            static_cast<int>(record.ObcTimestamp.size()), SQLITE_STATIC));
    const auto obc = OnBoardUnixSeconds(archived.frame);
    check(obc ? sqlite3_bind_int64(s, 4, *obc) : sqlite3_bind_null(s, 4));
    check(sqlite3_bind_blob(s, 5, archived.frame.data(), static_cast<int>(archived.frame.size()),
                            SQLITE_STATIC));
    for (int i = 0; i < kChannelCount; ++i) {
        check(
            sqlite3_bind_double(s, kTimeColumns + 1 + i,
                                ExportedValue(record.ChannelValues[static_cast<std::size_t>(i)])));
    }
    if (check.Failed()) {
        return Fail({"cannot add a record to database", path_, check.Reason()});
    }
    if (sqlite3_step(s) != SQLITE_DONE) {
        FailWithDatabaseError("cannot add a record to");
        sqlite3_reset(s);
        return false;
    }
    added_ += sqlite3_changes(db_);
    if (receptions_ && !receptions_->Add(record.RxTimestamp, archived.frame, record.RxTimestamp,
                                         archived.station)) {
        return FailWithDatabaseError("cannot add a reception to");
    }
    if (derived_ && !derived_->Add(record.RxTimestamp, archived.frame, record.DerivedValues)) {
        return FailWithDatabaseError("cannot add derived values to");
    }
    return archived.alarms.empty() || WriteAlarms(archived, rxMillis);
}

bool SqliteSink::WriteAlarms(const ArchivedRecord& archived, std::optional<std::int64_t> rxMillis) {
    if (!insertAlarm_) return true;  // no limits in use
    const std::string& rxTime = archived.record.RxTimestamp;
    sqlite3_stmt* s = insertAlarm_;
    for (const AlarmEvent& event : archived.alarms) {
        const char* key = event.Key();
        const std::string_view level = AlarmLevelText(event.level);
        const std::string_view bound = AlarmBoundText(event.bound);
        sqlite3_reset(s);
        BindResult check;
        check(
            sqlite3_bind_text(s, 1, rxTime.data(), static_cast<int>(rxTime.size()), SQLITE_STATIC));
        check(rxMillis ? sqlite3_bind_int64(s, 2, *rxMillis) : sqlite3_bind_null(s, 2));
        check(sqlite3_bind_blob(s, 3, archived.frame.data(),
                                static_cast<int>(archived.frame.size()), SQLITE_STATIC));
        check(sqlite3_bind_text(s, 4, key, -1, SQLITE_STATIC));
        check(sqlite3_bind_double(s, 5, ExportedValue(event.value)));
        check(sqlite3_bind_text(s, 6, level.data(), static_cast<int>(level.size()), SQLITE_STATIC));
        check(sqlite3_bind_text(s, 7, bound.data(), static_cast<int>(bound.size()), SQLITE_STATIC));
        if (check.Failed()) {
            return Fail({"cannot add an alarm to database", path_, check.Reason()});
        }
        if (sqlite3_step(s) != SQLITE_DONE) {
            FailWithDatabaseError("cannot add an alarm to");
            sqlite3_reset(s);
            return false;
        }
        alarmsAdded_ += sqlite3_changes(db_);
    }
    return true;
}

bool SqliteSink::ListReceptions(std::string station, FrameDedupe& dedupe) {
    if (Failed()) return false;
    receptions_ = std::make_unique<ReceptionTable>();
    std::string error = receptions_->Open(db_, std::move(station), dedupe.WindowMillis());
    if (error.empty()) error = LoadArchivedFrames(db_, dedupe);
    return error.empty() || Fail({"cannot read database", path_, error + WaitedText()});
}

bool SqliteSink::UseDerivedKeys(std::vector<std::string> keys) {
    if (Failed()) return false;
    derived_ = std::make_unique<DerivedTable>();
    const std::string error = derived_->Open(db_, std::move(keys));
    return error.empty() || Fail({"database", path_, error});
}

bool SqliteSink::WriteHeardAgain(const HeardAgainCopy& copy) {
    if (Failed()) return false;
    if (receptions_ &&
        !receptions_->AddCopy(copy.frame, copy.first.rxMillis, copy.rxTimestamp, copy.station)) {
        return FailWithDatabaseError("cannot add a reception to");
    }
    return true;
}

bool SqliteSink::Finish() {
    if (Failed()) {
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
    derived_.reset();
    sqlite3_finalize(insert_);
    insert_ = nullptr;
    sqlite3_finalize(insertAlarm_);
    insertAlarm_ = nullptr;
    if (db_ && sqlite3_close(db_) != SQLITE_OK && !Failed()) {
        FailWithDatabaseError("cannot close");
    }
    db_ = nullptr;
}

}  // namespace kx
