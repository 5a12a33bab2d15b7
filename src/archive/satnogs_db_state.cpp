/*
 * Keeps, per satellite, the newest reception time imported from SatNOGS DB, in Unix milliseconds,
 * in a satnogs_db_imports table of a SQLite database. NewestSatnogsDbImport opens the database for
 * reading and looks the value up. RememberSatnogsDbImport opens it read-write, creates the table
 * when missing and upserts the value so that it never moves back. Each call opens and closes its
 * own connection.
 */
#include "archive/satnogs_db_state.h"

#include <sqlite3.h>

#include "archive/reception_table.h"

namespace kx {

namespace {

constexpr const char* kCreateTable =
    "CREATE TABLE IF NOT EXISTS satnogs_db_imports (\n"
    "    satellite INTEGER PRIMARY KEY,\n"
    "    newest_rx_unix_ms INTEGER NOT NULL\n"
    ")";

}  // namespace

// When opening fails, nothing is returned and error is as OpenDatabaseForReading leaves it, so
// callers check error and not only the result.
std::optional<std::int64_t> NewestSatnogsDbImport(const std::string& path, long norad,
                                                  Failure& error) {
    sqlite3* db = OpenDatabaseForReading(path, &error);
    if (!db) return std::nullopt;
    std::optional<std::int64_t> newest;
    sqlite3_stmt* s = nullptr;
    // A database without the table holds nothing from SatNOGS DB.
    if (sqlite3_prepare_v2(db,
                           "SELECT newest_rx_unix_ms FROM satnogs_db_imports WHERE satellite = ?",
                           -1, &s, nullptr) == SQLITE_OK) {
        sqlite3_bind_int64(s, 1, norad);
        const int rc = sqlite3_step(s);
        // No row (SQLITE_DONE) is not an error: the satellite was never imported.
        if (rc == SQLITE_ROW) {
            newest = sqlite3_column_int64(s, 0);
        } else if (rc != SQLITE_DONE) {
            error = {"cannot read database", path, sqlite3_errmsg(db)};
        }
    }
    // sqlite3_finalize accepts a null statement, so a failed prepare needs no path of its own.
    sqlite3_finalize(s);
    sqlite3_close(db);
    return newest;
}

Failure RememberSatnogsDbImport(const std::string& path, long norad, std::int64_t newestMillis) {
    sqlite3* db = nullptr;
    Failure error;
    // Read-write without create: a database that does not exist yet is an error and is not made
    // anew.
    if (sqlite3_open_v2(path.c_str(), &db, SQLITE_OPEN_READWRITE, nullptr) != SQLITE_OK) {
        error = {"cannot open database", path, sqlite3_errmsg(db)};
        // sqlite3_open_v2 can hand back a handle even when it fails, and that handle must still be
        // closed.
        sqlite3_close(db);
        return error;
    }
    // Waits up to 5 s for another connection's lock instead of failing at once.
    sqlite3_busy_timeout(db, 5000);
    sqlite3_stmt* s = nullptr;
    // max() in the upsert keeps a call with an older time from lowering the stored one: stored
    // 1000 and given 900 leaves 1000.
    if (sqlite3_exec(db, kCreateTable, nullptr, nullptr, nullptr) != SQLITE_OK ||
        sqlite3_prepare_v2(db,
                           "INSERT INTO satnogs_db_imports (satellite, newest_rx_unix_ms) "
                           "VALUES (?1, ?2) ON CONFLICT (satellite) DO UPDATE SET "
                           "newest_rx_unix_ms = max(newest_rx_unix_ms, ?2)",
                           -1, &s, nullptr) != SQLITE_OK) {
        error = {"cannot write database", path, sqlite3_errmsg(db)};
    } else {
        sqlite3_bind_int64(s, 1, norad);
        sqlite3_bind_int64(s, 2, newestMillis);
        if (sqlite3_step(s) != SQLITE_DONE)
            error = {"cannot write database", path, sqlite3_errmsg(db)};
    }
    sqlite3_finalize(s);
    sqlite3_close(db);
    return error;
}

}  // namespace kx
