#pragma once
// Receptions of archived records (kestralix-decode --db with --dedupe): which station received
// a record, and when. A transmission heard by several stations is one row of `records` and
// one row here per station and reception, so that a station network sees its coverage and
// overlap. A reception names its record by the record's unique key (reception time text and
// frame), which stays valid whatever happens to row numbers.

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "sources/frame_dedupe.h"
#include "util/failure.h"

struct sqlite3;
struct sqlite3_stmt;

namespace kx {

class ReceptionTable {
public:
    ReceptionTable() = default;
    ~ReceptionTable();
    ReceptionTable(const ReceptionTable&) = delete;
    ReceptionTable& operator=(const ReceptionTable&) = delete;

    // The statements that create the table and its index.
    static std::string CreateTableSql();

    // Creates the table in `db` if needed and prepares the statements; receptions are then
    // `station`'s, and a frame is a copy of a record within `windowMillis` of it. Returns an
    // empty text or SQLite's message.
    std::string Open(sqlite3* db, std::string station, std::int64_t windowMillis);

    // The key of the archived record nearest to `rxMillis`, within the window, whose frame is
    // `frame`: its reception time text and milliseconds. Nothing when there is none; false
    // in `ok` when the database fails.
    struct RecordKey {
        std::string rxTime;
        std::int64_t rxMillis = 0;
    };
    std::optional<RecordKey> NearestRecord(std::string_view frame, std::int64_t rxMillis, bool& ok);

    // The reception of the record (`recordRxTime`, `frame`) itself, by `station` (empty: the
    // station given to Open). A reception already listed is not added again.
    bool Add(std::string_view recordRxTime, std::string_view frame, std::string_view rxTimestamp,
             std::string_view station = {});
    // A copy received at `rxTimestamp` of the frame first received at `firstRxMillis`: the
    // reception of the record nearest to that time. False only when the database fails.
    bool AddCopy(std::string_view frame, std::int64_t firstRxMillis, std::string_view rxTimestamp,
                 std::string_view station = {});

    void Close();

private:
    sqlite3* db_ = nullptr;
    std::string station_;
    std::int64_t windowMillis_ = 0;
    sqlite3_stmt* insert_ = nullptr;
    sqlite3_stmt* findRecord_ = nullptr;
};

// Opens the SQLite file at `path` for reading only, waiting a few seconds for a writer that
// holds it. Null when it does not exist, or when it cannot be opened, and then `error` (unless
// null) says why.
sqlite3* OpenDatabaseForReading(const std::string& path, Failure* error);

// Puts the frames of the records archived in `db` (whose records table exists) that have a
// reception time into `dedupe`. Returns an empty text or SQLite's message.
std::string LoadArchivedFrames(sqlite3* db, FrameDedupe& dedupe);

// How many stations received records in a span of time, from the receptions of the database
// at `path` (one that cannot be read, or has no receptions, names none).
class StationsInDatabase {
public:
    explicit StationsInDatabase(const std::string& path);
    ~StationsInDatabase();
    StationsInDatabase(const StationsInDatabase&) = delete;
    StationsInDatabase& operator=(const StationsInDatabase&) = delete;

    // The distinct stations with a reception from `fromMillis` to `toMillis`, `station`
    // (unless empty) always among them.
    int Count(std::int64_t fromMillis, std::int64_t toMillis, const std::string& station);

private:
    sqlite3* db_ = nullptr;
    sqlite3_stmt* select_ = nullptr;
};

}  // namespace kx
