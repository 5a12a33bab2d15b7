/*
 * Keeps the SQLite table `derived` in step with a channels file's keys and writes one row per
 * record. Open creates the table, adds a REAL column for each key the table lacks, and prepares
 * one upsert whose value order follows `keys`. Add binds a record's values in that same order and
 * runs that statement, and Close, also called by the destructor, finalizes it.
 */
#include "archive/derived_table.h"

#include <sqlite3.h>

#include <cmath>

namespace kx {

std::string DerivedColumnName(const std::string& key) {
    return "\"" + key + "\"";
}

std::string DerivedTable::CreateTableSql() {
    return "CREATE TABLE IF NOT EXISTS derived (\n"
           "    rx_time TEXT NOT NULL,\n"
           "    frame BLOB NOT NULL,\n"
           "    UNIQUE (rx_time, frame)\n"
           ");\n";
}

DerivedTable::~DerivedTable() {
    Close();
}

std::string DerivedTable::Open(sqlite3* db, std::vector<std::string> keys) {
    // Set before any step can fail; Add binds this many value columns after rx_time and frame.
    columns_ = keys.size();
    if (sqlite3_exec(db, CreateTableSql().c_str(), nullptr, nullptr, nullptr) != SQLITE_OK)
        return sqlite3_errmsg(db);
    for (const std::string& key : keys) {
        sqlite3_stmt* has = nullptr;
        // A key whose column already exists is left exactly as it is, whatever its type.
        if (sqlite3_prepare_v2(db, "SELECT 1 FROM pragma_table_info('derived') WHERE name = ?", -1,
                               &has, nullptr) != SQLITE_OK)
            return sqlite3_errmsg(db);
        sqlite3_bind_text(has, 1, key.data(), static_cast<int>(key.size()), SQLITE_STATIC);
        const int found = sqlite3_step(has);
        sqlite3_finalize(has);
        if (found == SQLITE_ROW) continue;
        if (found != SQLITE_DONE) return sqlite3_errmsg(db);
        const std::string add =
            "ALTER TABLE derived ADD COLUMN " + DerivedColumnName(key) + " REAL";
        if (sqlite3_exec(db, add.c_str(), nullptr, nullptr, nullptr) != SQLITE_OK)
            return sqlite3_errmsg(db);
    }
    std::string columns, values, updates;
    for (const std::string& key : keys) {
        columns += ", " + DerivedColumnName(key);
        values += ", ?";
        // For keys {"a", "b"} this yields columns `, "a", "b"`, values `, ?, ?` and updates ` "a"
        // = excluded."a", "b" = excluded."b"`, so a record imported again has its derived values
        // replaced.
        updates += (updates.empty() ? " " : ", ") + DerivedColumnName(key) + " = excluded." +
                   DerivedColumnName(key);
    }
    std::string insert = "INSERT INTO derived (rx_time, frame" + columns + ") VALUES (?, ?" +
                         values + ") ON CONFLICT (rx_time, frame) DO ";
    // With no keys there is no column to update, so a repeated record is simply skipped.
    insert += updates.empty() ? "NOTHING" : "UPDATE SET" + updates;
    if (sqlite3_prepare_v2(db, insert.c_str(), -1, &insert_, nullptr) != SQLITE_OK)
        return sqlite3_errmsg(db);
    return {};
}

bool DerivedTable::Add(std::string_view rxTime, std::string_view frame,
                       std::span<const double> values) {
    sqlite3_stmt* s = insert_;
    // Lets the statement run again after the previous step; every parameter is bound anew below.
    sqlite3_reset(s);
    // SQLITE_STATIC means SQLite does not copy the text; it stays valid because the step runs
    // inside this call.
    int result =
        sqlite3_bind_text(s, 1, rxTime.data(), static_cast<int>(rxTime.size()), SQLITE_STATIC);
    if (result == SQLITE_OK)
        result =
            sqlite3_bind_blob(s, 2, frame.data(), static_cast<int>(frame.size()), SQLITE_STATIC);
    for (std::size_t i = 0; i < columns_ && result == SQLITE_OK; ++i) {
        const int column = static_cast<int>(i) + 3;
        // Parameter 3 is the first key. A missing value (fewer values than keys) or NaN binds
        // NULL, and values beyond the key count are ignored.
        result = i < values.size() && !std::isnan(values[i])
                     ? sqlite3_bind_double(s, column, values[i])
                     : sqlite3_bind_null(s, column);
    }
    // An upsert that updates an existing row also finishes with SQLITE_DONE.
    return result == SQLITE_OK && sqlite3_step(s) == SQLITE_DONE;
}

void DerivedTable::Close() {
    // Finalizing a null statement does nothing, so a second Close, or the destructor after Close,
    // has no effect.
    sqlite3_finalize(insert_);
    insert_ = nullptr;
}

}  // namespace kx
