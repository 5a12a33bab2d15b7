#pragma once
// Archives records in a PostgreSQL database (postgres_schema.h): the tables and keys of the
// SQLite archive. Rows go through COPY into a table of the session and from there into
// `records` (a record already there is not added again), `receptions`, `alarms` and `derived`
// (a record's row there takes the values of the channels file in use), one transaction per
// batch: what a failed import committed stays, and a rerun adds the rest.
//
// With --dedupe several stations write into one database at once: each batch looks up the
// frames already archived within the window and inserts the rest under a lock that the
// batches of the other stations wait for, so that a transmission is archived once and each
// station's reception of it is listed, whatever the timing.

#include <chrono>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "archive/database_sink.h"
#include "archive/postgres_connection.h"
#include "archive/postgres_schema.h"
#include "sources/reconnect_delay.h"

namespace kx {

class PostgresSink : public DatabaseSink {
public:
    enum class Commit {
        // Files: batches of kBatchRecords records; a failure ends the run.
        Batches,
        // Live reception: each record is committed before Write returns. While the server is
        // away the rows wait, up to kQueueRecords records, and are written again with the
        // reconnecting client's pauses; what cannot wait is counted.
        EachRecord,
    };

    struct Settings {
        Commit commit = Commit::Batches;
        bool alarms = false;  // limits are in use: table `alarms`
        // --dedupe: receptions are listed as `station`'s, and a record whose frame is archived
        // within `dedupeMillis` of its reception time is a reception of that record.
        std::optional<std::int64_t> dedupeMillis;
        std::string station;
        // The keys of the derived channels in use: table `derived`; none without.
        std::vector<std::string> derivedKeys;
    };

    static constexpr long kBatchRecords = 10000;
    static constexpr long kQueueRecords = 100000;

    PostgresSink(const std::string& url, Settings settings);
    ~PostgresSink() override;
    PostgresSink(const PostgresSink&) = delete;
    PostgresSink& operator=(const PostgresSink&) = delete;

    bool Write(const ArchivedRecord& archived) override;
    bool WriteHeardAgain(const HeardAgainCopy& copy) override;
    bool Finish() override;
    void Abandon() override;

    long Added() const override { return added_; }
    long AlarmsAdded() const override { return alarmsAdded_; }
    const std::vector<std::string>& Notes() const override { return notes_; }

    // Live: when the server is away and its pause is over, tries again to write what waits.
    void Retry();
    // Live: that the server went away or came back, since the last call.
    std::vector<std::string> TakeMessages() { return std::exchange(messages_, {}); }
    // Live: rows (records and receptions) waiting for the server, and rows dropped because
    // the queue was full.
    long Waiting() const { return rows_.Rows(); }
    long Dropped() const { return dropped_; }

private:
    bool PrepareSession();
    void AddRow(const TelemetryRecord* record, std::string_view frame, std::string_view rxTimestamp,
                std::optional<std::int64_t> firstMillis);
    // Writes the rows waiting in one transaction; false when it failed (rolled back).
    bool Flush();
    // Inside Flush's transaction: the derived rows into `derived`, but for the records that
    // `notReception` (a WHERE clause on them as `a`, or empty) leaves out.
    bool WriteDerived(const std::string& notReception);
    // Starts the transaction with the rows copied straight into `records`; sets
    // copyStraightIn_ false, with nothing begun, when one of them is archived already.
    bool CopyStraightIn(long& added);
    // After a Write: the rows go now (live) or when a batch is full.
    bool Written();
    // Live: the server is away; the rows wait for the next attempt.
    void WaitForServer();

    Settings settings_;
    std::unique_ptr<PostgresConnection> connection_;
    std::string shownUrl_;
    CopyRows rows_;         // records and copies heard again, for the session's kx_incoming
    CopyRows alarmRows_;    // their alarms, for kx_incoming_alarms
    CopyRows derivedRows_;  // the records' derived values, for kx_incoming_derived
    std::int64_t nextSeq_ = 0;
    bool copyStraightIn_ = true;
    long added_ = 0;
    long alarmsAdded_ = 0;
    long dropped_ = 0;
    std::vector<std::string> notes_;
    std::vector<std::string> messages_;
    std::string flushError_;  // why the last Flush failed
    // Live, while the server is away: when to try again.
    ReconnectDelay delay_;
    std::optional<std::chrono::steady_clock::time_point> retryAt_;
};

}  // namespace kx
