#pragma once
// Derived values in the SQLite archive (kestralix-decode --db with --channels): table
// `derived`, beside `records`, one row per record and one REAL column per derived channel named
// by its key. A row names its record by the record's unique key (reception time text and
// frame), so one plain query joins them:
//
//   SELECT records.rx_time, battery_volt, power FROM records JOIN derived USING (rx_time, frame)
//
// `records` keeps its layout whatever channels file is in use; a key not yet in the table gets
// its column, and importing a record again with another channels file brings its row up to
// date. A record without a value for a channel has NULL there.

#include <span>
#include <string>
#include <string_view>
#include <vector>

struct sqlite3;
struct sqlite3_stmt;

namespace kx {

// The column of the derived channel `key` as SQL names it: quoted, so that even a key that is
// an SQL word ("order") is a column name. Keys are lower case letters, digits and "_".
std::string DerivedColumnName(const std::string& key);

class DerivedTable {
public:
    DerivedTable() = default;
    ~DerivedTable();
    DerivedTable(const DerivedTable&) = delete;
    DerivedTable& operator=(const DerivedTable&) = delete;

    // The statement that creates the table, before the derived channels' columns are added.
    static std::string CreateTableSql();

    // Creates the table in `db` if needed, adds the columns of `keys` it lacks and prepares the
    // insert. Returns an empty text or SQLite's message.
    std::string Open(sqlite3* db, std::vector<std::string> keys);

    // The derived values of the record (`rxTime`, `frame`), one per key; NaN is stored as NULL.
    // False when the database fails.
    bool Add(std::string_view rxTime, std::string_view frame, std::span<const double> values);

    void Close();

private:
    std::size_t columns_ = 0;
    sqlite3_stmt* insert_ = nullptr;
};

}  // namespace kx
