/*
 * Keeps an SQLite archive's receptions table beside its records table, and reads that archive
 * back. Open takes a connection it never closes, creates the table, and prepares an insert and a
 * nearest-record lookup. Add, NearestRecord and AddCopy reuse those statements until Close
 * finalizes them. AddCopy finds a record's key and passes it to Add. LoadArchivedFrames fills a
 * FrameDedupe from the records table, and StationsInDatabase opens its own read-only connection to
 * count stations over a span of time.
 */
#include "archive/reception_table.h"

#include <sqlite3.h>

#include <filesystem>
#include <set>

#include "decode/clock.h"

namespace kx {

namespace {

// SQLITE_STATIC means SQLite does not copy the bytes, so the viewed text must outlive the step;
// every caller here binds, steps and resets within one call.
void BindText(sqlite3_stmt* s, int index, std::string_view text) {
    sqlite3_bind_text(s, index, text.data(), static_cast<int>(text.size()), SQLITE_STATIC);
}

void BindBlob(sqlite3_stmt* s, int index, std::string_view bytes) {
    sqlite3_bind_blob(s, index, bytes.data(), static_cast<int>(bytes.size()), SQLITE_STATIC);
}

bool HasTable(sqlite3* db, const char* name) {
    sqlite3_stmt* s = nullptr;
    sqlite3_prepare_v2(db, "SELECT 1 FROM sqlite_master WHERE type = 'table' AND name = ?", -1, &s,
                       nullptr);
    sqlite3_bind_text(s, 1, name, -1, SQLITE_STATIC);
    const bool found = sqlite3_step(s) == SQLITE_ROW;
    sqlite3_finalize(s);
    return found;
}

}  // namespace

sqlite3* OpenDatabaseForReading(const std::string& path, Failure* error) {
    std::error_code ec;
    // A missing file gives null with `error` untouched, so a database that does not exist differs
    // from one that cannot be opened; a read-only open would not create it.
    if (!std::filesystem::exists(path, ec)) return nullptr;
    sqlite3* db = nullptr;
    if (sqlite3_open_v2(path.c_str(), &db, SQLITE_OPEN_READONLY, nullptr) != SQLITE_OK) {
        if (error) *error = {"cannot open database", path, sqlite3_errmsg(db)};
        sqlite3_close(db);
        return nullptr;
    }
    // Locked by another process, a statement keeps retrying for up to 5000 ms before reporting
    // busy.
    sqlite3_busy_timeout(db, 5000);
    return db;
}

std::string ReceptionTable::CreateTableSql() {
    return "CREATE TABLE IF NOT EXISTS receptions (\n"
           "    record_rx_time TEXT NOT NULL,\n"
           "    frame BLOB NOT NULL,\n"
           "    station TEXT NOT NULL,\n"
           "    rx_time TEXT NOT NULL,\n"
           "    rx_unix_ms BIGINT,\n"
           "    UNIQUE (record_rx_time, frame, station, rx_time)\n"
           ");\n"
           "CREATE INDEX IF NOT EXISTS receptions_rx_unix_ms ON receptions (rx_unix_ms);\n";
}

ReceptionTable::~ReceptionTable() {
    Close();
}

std::string ReceptionTable::Open(sqlite3* db, std::string station, std::int64_t windowMillis) {
    db_ = db;
    station_ = std::move(station);
    windowMillis_ = windowMillis;
    // The steps run in order and stop at the first failure, whose message is returned; any
    // statement prepared before it is finalized later by Close.
    if (sqlite3_exec(db_, CreateTableSql().c_str(), nullptr, nullptr, nullptr) != SQLITE_OK ||
        sqlite3_prepare_v2(db_,
                           "INSERT OR IGNORE INTO receptions "
                           "(record_rx_time, frame, station, rx_time, rx_unix_ms) "
                           "VALUES (?, ?, ?, ?, ?)",
                           -1, &insert_, nullptr) != SQLITE_OK ||
        sqlite3_prepare_v2(db_,
                           "SELECT rx_time, rx_unix_ms FROM records "
                           "WHERE rx_unix_ms BETWEEN ?1 - ?3 AND ?1 + ?3 AND frame = ?2 "
                           "ORDER BY abs(rx_unix_ms - ?1), rx_unix_ms LIMIT 1",
                           -1, &findRecord_, nullptr) != SQLITE_OK) {
        return sqlite3_errmsg(db_);
    }
    return {};
}

bool ReceptionTable::Add(std::string_view recordRxTime, std::string_view frame,
                         std::string_view rxTimestamp, std::string_view station) {
    sqlite3_stmt* s = insert_;
    sqlite3_reset(s);
    BindText(s, 1, recordRxTime);
    BindBlob(s, 2, frame);
    BindText(s, 3, station.empty() ? std::string_view(station_) : station);
    BindText(s, 4, rxTimestamp);
    // A reception time the clock cannot read is still stored as text, but with a null rx_unix_ms,
    // so StationsInDatabase::Count's BETWEEN never matches it.
    if (const auto millis = TimeTextUnixMillis(rxTimestamp)) {
        sqlite3_bind_int64(s, 5, *millis);
    } else {
        sqlite3_bind_null(s, 5);
    }
    // INSERT OR IGNORE finishes a duplicate of all four unique columns as SQLITE_DONE without a
    // row, so a repeated reception counts as success.
    const bool done = sqlite3_step(s) == SQLITE_DONE;
    sqlite3_reset(s);
    return done;
}

std::optional<ReceptionTable::RecordKey> ReceptionTable::NearestRecord(std::string_view frame,
                                                                      std::int64_t rxMillis,
                                                                      bool& ok) {
    sqlite3_stmt* s = findRecord_;
    sqlite3_reset(s);
    // ?1 is the time, ?2 the frame and ?3 the window: with 10000 and a window of 2000, records
    // from 8000 to 12000 match, and of equally near rows at 9000 and 11000 the ORDER BY picks
    // 9000.
    sqlite3_bind_int64(s, 1, rxMillis);
    BindBlob(s, 2, frame);
    sqlite3_bind_int64(s, 3, windowMillis_);
    const int rc = sqlite3_step(s);
    ok = rc == SQLITE_ROW || rc == SQLITE_DONE;
    std::optional<RecordKey> found;
    if (rc == SQLITE_ROW) {
        // The text is copied into the key before the reset below invalidates the column's pointer.
        found = RecordKey{{reinterpret_cast<const char*>(sqlite3_column_text(s, 0)),
                           static_cast<std::size_t>(sqlite3_column_bytes(s, 0))},
                          sqlite3_column_int64(s, 1)};
    }
    sqlite3_reset(s);
    return found;
}

bool ReceptionTable::AddCopy(std::string_view frame, std::int64_t firstRxMillis,
                             std::string_view rxTimestamp, std::string_view station) {
    bool ok = true;
    const std::optional<RecordKey> record = NearestRecord(frame, firstRxMillis, ok);
    // Without a record the first copy made no row (a relayed message, or a record beyond the
    // store's limit): there is no record to name.
    if (!record) return ok;
    return Add(record->rxTime, frame, rxTimestamp, station);
}

void ReceptionTable::Close() {
    // Finalizing a null statement does nothing in SQLite, so Close may run again from the
    // destructor; db_ is only forgotten, never closed.
    sqlite3_finalize(insert_);
    sqlite3_finalize(findRecord_);
    insert_ = findRecord_ = nullptr;
    db_ = nullptr;
}

std::string LoadArchivedFrames(sqlite3* db, FrameDedupe& dedupe) {
    sqlite3_stmt* s = nullptr;
    if (sqlite3_prepare_v2(db, "SELECT rx_unix_ms, frame FROM records WHERE rx_unix_ms IS NOT NULL",
                           -1, &s, nullptr) != SQLITE_OK) {
        return sqlite3_errmsg(db);
    }
    int rc;
    while ((rc = sqlite3_step(s)) == SQLITE_ROW) {
        // A zero-length blob may come back as a null pointer, hence the empty literal.
        const auto* bytes = static_cast<const char*>(sqlite3_column_blob(s, 1));
        dedupe.AddStored(std::string_view(bytes ? bytes : "",
                                          static_cast<std::size_t>(sqlite3_column_bytes(s, 1))),
                         sqlite3_column_int64(s, 0));
    }
    // rc from the loop tells a failed step from the end of the rows.
    std::string error = rc == SQLITE_DONE ? "" : sqlite3_errmsg(db);
    sqlite3_finalize(s);
    return error;
}

StationsInDatabase::StationsInDatabase(const std::string& path)
    : db_(OpenDatabaseForReading(path, nullptr)) {
    // For a missing or unreadable file, or one without a receptions table, select_ stays null and
    // Count sees only the station it is given.
    if (db_ && HasTable(db_, "receptions")) {
        sqlite3_prepare_v2(
            db_, "SELECT DISTINCT station FROM receptions WHERE rx_unix_ms BETWEEN ? AND ?", -1,
            &select_, nullptr);
    }
}

StationsInDatabase::~StationsInDatabase() {
    sqlite3_finalize(select_);
    sqlite3_close(db_);
}

int StationsInDatabase::Count(std::int64_t fromMillis, std::int64_t toMillis,
                              const std::string& station) {
    std::set<std::string> stations;
    // The set merges the given station with the same name from the database: with `station` A and
    // rows A and B, Count returns 2; without select_ it returns 1, or 0 for an empty station.
    if (!station.empty()) stations.insert(station);
    if (select_) {
        sqlite3_reset(select_);
        sqlite3_bind_int64(select_, 1, fromMillis);
        sqlite3_bind_int64(select_, 2, toMillis);
        while (sqlite3_step(select_) == SQLITE_ROW) {
            stations.emplace(reinterpret_cast<const char*>(sqlite3_column_text(select_, 0)),
                             static_cast<std::size_t>(sqlite3_column_bytes(select_, 0)));
        }
    }
    return static_cast<int>(stations.size());
}

}  // namespace kx
