#pragma once
// Archives records in an SQLite database: table `records`, one row per record, one REAL
// column per channel named by its key (archive/sqlite_schema.h). A record already in the table
// (same reception time text and frame bytes) is not added again; a row that another rule of the
// table refuses fails the run. With limits in use, the changes of alarm levels go to table
// `alarms`, one row per change, likewise never added twice.

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "archive/database_sink.h"
#include "archive/derived_table.h"
#include "archive/reception_table.h"

struct sqlite3;
struct sqlite3_stmt;

namespace kx {

class SqliteSink : public DatabaseSink {
public:
    // An import puts the whole run in one transaction: a failure leaves the database as it was
    // before the run. Live reception commits every record at once, so that a record is in the
    // database as soon as it is received.
    enum class Commit { WholeRun, EachRecord };

    // Whether the `alarms` table is made and written (only when limits are in use).
    enum class AlarmsTable { Without, With };

    SqliteSink(const std::string& path, Commit commit,
               AlarmsTable alarmsTable = AlarmsTable::Without);
    ~SqliteSink() override;
    SqliteSink(const SqliteSink&) = delete;
    SqliteSink& operator=(const SqliteSink&) = delete;

    // From now on every record's reception, and every copy heard again, is listed as
    // `station`'s in the table `receptions` (reception_table.h); the frames already archived
    // go into `dedupe`. An import reads them inside its write transaction, so that no other
    // program adds a frame between this look-up and the import's end: two stations importing
    // the same transmission at once add it once. False when that failed.
    bool ListReceptions(std::string station, FrameDedupe& dedupe);

    // From now on every record's derived values go to the table `derived`, in the columns
    // `keys` (derived_table.h). False when that failed.
    bool UseDerivedKeys(std::vector<std::string> keys);

    bool Write(const ArchivedRecord& archived) override;
    bool WriteHeardAgain(const HeardAgainCopy& copy) override;
    bool Finish() override;
    void Abandon() override;

    // Rows added by this run (records already in the table are not counted).
    long Added() const override { return added_; }

    // What the sink changed in the database besides adding rows, for the user.
    const std::vector<std::string>& Notes() const override { return notes_; }

    // Alarm rows added by this run.
    long AlarmsAdded() const override { return alarmsAdded_; }

private:
    bool Execute(const char* sql);
    // The record's row, its reception and its alarms, in the transaction open.
    bool Store(const ArchivedRecord& archived);
    bool WriteAlarms(const ArchivedRecord& archived, std::optional<std::int64_t> rxMillis);
    bool FailWithDatabaseError(const std::string& what);
    // For a database another program holds locked: how long the sink waited for it.
    std::string WaitedText() const;

    // Another program reading the database (a dashboard) may hold it for a moment.
    static constexpr int kBusyWaitMs = 5000;
    void Close();

    std::string path_;  // as given
    Commit commit_;
    sqlite3* db_ = nullptr;
    sqlite3_stmt* insert_ = nullptr;
    std::unique_ptr<ReceptionTable> receptions_;
    std::unique_ptr<DerivedTable> derived_;
    sqlite3_stmt* insertAlarm_ = nullptr;
    bool inTransaction_ = false;
    long added_ = 0;
    long alarmsAdded_ = 0;
    std::vector<std::string> notes_;
};

}  // namespace kx
