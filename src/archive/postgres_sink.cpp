/*
 * Queues records, heard-again copies, alarms and derived values as binary COPY rows, and writes
 * them to PostgreSQL in one transaction per flush. Write and WriteHeardAgain fill rows_,
 * alarmRows_ and derivedRows_. Written decides when Flush runs: when a batch is full, or at once
 * for live reception; if the server is lost it schedules the next attempt through WaitForServer
 * and Retry. Flush copies the rows into the session's temporary tables, or straight into records
 * while no conflict has been met, then moves them into the archive's tables before COMMIT. The
 * buffers are cleared only after a commit, so a failed flush keeps its rows for the next attempt.
 */
#include "archive/postgres_sink.h"

#include <cmath>

#include "archive/derived_table.h"
#include "archive/record_times.h"
#include "decode/channel_table.h"

namespace kx {

namespace {

// The columns of a record, in the order of the rows sent.
std::string RecordColumns() {
    // Binary COPY pairs fields with this list by position, so its order must match the order in
    // which AddRow writes a row's fields.
    std::string columns = "rx_time, rx_unix_ms, obc_time, obc_unix, frame";
    for (const ChannelDef& channel : kChannelTable) {
        columns += ", ";
        columns += channel.key;
    }
    return columns;
}

// The columns of a derived row, in the order of the rows sent.
std::string DerivedColumns(const std::vector<std::string>& keys) {
    std::string columns = "rx_time, frame";
    for (const std::string& key : keys) columns += ", " + DerivedColumnName(key);
    return columns;
}

// The session's tables the rows are copied into before they go into the archive's. With
// --dedupe a row carries its place in the run (`seq`) and, for a copy heard again, the
// reception time of the first copy (`first_ms`); `target` is set to the reception time of
// the archived record the row turns out to be a reception of.
std::string SessionTablesSql(bool dedupe, const std::vector<std::string>& derivedKeys) {
    // Temporary tables belong to the connection's session: they vanish with a reconnect, and IF
    // NOT EXISTS lets PrepareSession run again on the same session. ON COMMIT DELETE ROWS empties
    // them at every commit, so each Flush sees only its own batch.
    std::string sql = "CREATE TEMP TABLE IF NOT EXISTS kx_incoming (";
    if (dedupe) sql += "seq bigint NOT NULL, first_ms bigint, target text, ";
    sql +=
        "rx_time text NOT NULL, rx_unix_ms bigint, obc_time text NOT NULL, obc_unix bigint, "
        "frame bytea NOT NULL";
    for (const ChannelDef& channel : kChannelTable) {
        sql += ", ";
        sql += channel.key;
        sql += " double precision";
    }
    sql +=
        ") ON COMMIT DELETE ROWS;\n"
        "CREATE TEMP TABLE IF NOT EXISTS kx_incoming_alarms (rx_time text NOT NULL, rx_unix_ms "
        "bigint, frame bytea NOT NULL, channel text NOT NULL, value double precision NOT NULL, "
        "level text NOT NULL, bound text NOT NULL) ON COMMIT DELETE ROWS;\n";
    if (!derivedKeys.empty()) {
        sql +=
            "CREATE TEMP TABLE IF NOT EXISTS kx_incoming_derived (rx_time text NOT NULL, frame "
            "bytea NOT NULL";
        for (const std::string& key : derivedKeys) {
            sql += ", " + DerivedColumnName(key) + " double precision";
        }
        sql += ") ON COMMIT DELETE ROWS;\n";
    }
    return sql;
}

constexpr const char* kUniqueViolation = "23505";

// rx_time, rx_unix_ms, obc_time, obc_unix and frame, then one field per channel; with --dedupe,
// seq and first_ms come before these.
constexpr int kRecordFields = 5 + kChannelCount;

// The archived record nearest in time with the frame of the row, received within the window
// of `around`.
std::string NearestRecord(const std::string& around, std::int64_t windowMillis) {
    // A correlated subquery on kx_incoming as `i`. The window is inclusive, the closest record
    // wins, and on equal distance the earlier one wins. Example with window 2000 and around 10500:
    // records of the same frame at 9000 and 12000 both fall in 8500..12500, both are 1500 away, so
    // 9000 is chosen.
    const std::string window = std::to_string(windowMillis);
    return "(SELECT r.rx_time FROM records r WHERE r.frame = i.frame AND r.rx_unix_ms BETWEEN " +
           around + " - " + window + " AND " + around + " + " + window +
           " ORDER BY abs(r.rx_unix_ms - " + around + "), r.rx_unix_ms LIMIT 1)";
}

}  // namespace

// shownUrl_ can be read from connection_ because connection_ is declared before it. The
// constructor stops at the first failure among connecting, preparing the layout and creating the
// session tables.
PostgresSink::PostgresSink(const std::string& url, Settings settings)
    : settings_(std::move(settings)),
      connection_(std::make_unique<PostgresConnection>(url)),
      shownUrl_(connection_->ShownUrl()) {
    if (connection_->Error()) {
        Fail(connection_->Error());
        return;
    }
    const PostgresTables tables{settings_.dedupeMillis.has_value(), settings_.alarms,
                                settings_.derivedKeys};
    if (const std::string refused = PreparePostgresSchema(*connection_, tables); !refused.empty()) {
        Fail({"database", shownUrl_, refused});
        return;
    }
    if (!PrepareSession()) Fail({"database", shownUrl_, connection_->LastMessage()});
}

PostgresSink::~PostgresSink() = default;

bool PostgresSink::PrepareSession() {
    return connection_->Execute(
        SessionTablesSql(settings_.dedupeMillis.has_value(), settings_.derivedKeys));
}

void PostgresSink::AddRow(const TelemetryRecord* record, std::string_view frame,
                          std::string_view rxTimestamp, std::optional<std::int64_t> firstMillis) {
    // Fields follow kx_incoming's COPY column order. first_ms is NULL for a record of its own and
    // set for a heard-again copy, which is how Flush tells the two apart.
    CopyRows& rows = rows_;
    if (settings_.dedupeMillis) {
        rows.BeginRow(kRecordFields + 2);
        rows.Int64(nextSeq_++);
        firstMillis ? rows.Int64(*firstMillis) : rows.Null();
    } else {
        rows.BeginRow(kRecordFields);
    }
    rows.Bytes(rxTimestamp);
    // A record row whose reception time cannot be read gets NULL rx_unix_ms, so Flush never looks
    // it up among archived records and it goes into records as new.
    const auto rxMillis = TimeTextUnixMillis(rxTimestamp);
    rxMillis ? rows.Int64(*rxMillis) : rows.Null();
    // A heard-again copy has no record: obc_time gets empty text rather than NULL, because the
    // column is NOT NULL, and every channel is NULL.
    rows.Bytes(record ? std::string_view(record->ObcTimestamp) : std::string_view());
    const auto obc = record ? OnBoardUnixSeconds(frame) : std::nullopt;
    obc ? rows.Int64(*obc) : rows.Null();
    rows.Bytes(frame);
    for (int i = 0; i < kChannelCount; ++i) {
        record ? rows.Double(record->ChannelValues[static_cast<std::size_t>(i)]) : rows.Null();
    }
}

bool PostgresSink::Write(const ArchivedRecord& archived) {
    if (Failed()) return false;
    // Records and heard-again copies both count toward kQueueRecords. Once that many wait, new
    // ones are only counted in dropped_, and Written still runs so that a due attempt can happen.
    if (rows_.Rows() >= kQueueRecords) {
        ++dropped_;
        return Written();
    }
    const TelemetryRecord& record = archived.record;
    AddRow(&record, archived.frame, record.RxTimestamp, std::nullopt);
    // Each configured key gets a field; a key beyond DerivedValues, or a NaN value, is written as
    // NULL.
    if (const std::size_t count = settings_.derivedKeys.size(); count > 0) {
        derivedRows_.BeginRow(2 + static_cast<int>(count));
        derivedRows_.Bytes(record.RxTimestamp);
        derivedRows_.Bytes(archived.frame);
        for (std::size_t i = 0; i < count; ++i) {
            const bool has =
                i < record.DerivedValues.size() && !std::isnan(record.DerivedValues[i]);
            has ? derivedRows_.Double(record.DerivedValues[i]) : derivedRows_.Null();
        }
    }
    if (settings_.alarms) {
        // Alarm rows repeat the record's key (rx_time, frame), so Flush can leave out the alarms
        // of a record that turns out to be a reception.
        const auto rxMillis = TimeTextUnixMillis(record.RxTimestamp);
        for (const AlarmEvent& event : archived.alarms) {
            alarmRows_.BeginRow(7);
            alarmRows_.Bytes(record.RxTimestamp);
            rxMillis ? alarmRows_.Int64(*rxMillis) : alarmRows_.Null();
            alarmRows_.Bytes(archived.frame);
            alarmRows_.Bytes(event.Key());
            alarmRows_.Double(event.value);
            alarmRows_.Bytes(AlarmLevelText(event.level));
            alarmRows_.Bytes(AlarmBoundText(event.bound));
        }
    }
    return Written();
}

bool PostgresSink::WriteHeardAgain(const HeardAgainCopy& copy) {
    if (Failed()) return false;
    // Without --dedupe there is no list of receptions to add to.
    if (!settings_.dedupeMillis) return true;
    if (rows_.Rows() >= kQueueRecords) {
        ++dropped_;
        return Written();
    }
    // first.rxMillis becomes first_ms, which marks the row as a heard-again copy whose first
    // reception Flush looks up.
    AddRow(nullptr, copy.frame, copy.rxTimestamp, copy.first.rxMillis);
    return Written();
}

void PostgresSink::Retry() {
    if (!Failed() && retryAt_ && std::chrono::steady_clock::now() >= *retryAt_) Written();
}

bool PostgresSink::Written() {
    // In batch mode nothing is sent until kBatchRecords rows wait, and a failed flush ends the
    // run.
    if (settings_.commit == Commit::Batches) {
        if (rows_.Rows() < kBatchRecords) return true;
        return Flush() || Fail({"cannot add records to database", shownUrl_, flushError_});
    }
    const auto now = std::chrono::steady_clock::now();
    // During the pause, rows only accumulate. After it, a lost connection is reopened and its
    // temporary tables are made again, because they belonged to the old session; if either step
    // fails, the next pause is taken from delay_ and nothing is flushed.
    if (retryAt_) {
        if (now < *retryAt_) return true;
        if (!connection_->Connected() && (!connection_->Reconnect() || !PrepareSession())) {
            flushError_ = connection_->LastMessage();
            WaitForServer();
            return true;
        }
    }
    // The first successful flush after a wait reports the server back and resets the pause
    // sequence.
    if (Flush()) {
        if (retryAt_) {
            messages_.push_back("PostgreSQL " + shownUrl_ + " takes rows again");
            retryAt_.reset();
            delay_.Reset();
        }
        return true;
    }
    // A server that refuses the rows ends the run; one that went away is waited for.
    if (connection_->Connected()) {
        return Fail({"cannot add records to database", shownUrl_, flushError_});
    }
    WaitForServer();
    return true;
}

void PostgresSink::WaitForServer() {
    // The message gives the number of rows waiting at this moment.
    const ReconnectDelay::Duration wait = delay_.Next();
    retryAt_ = std::chrono::steady_clock::now() + wait;
    messages_.push_back(Failure{
        "cannot write to", "PostgreSQL " + shownUrl_,
        flushError_ + "; " + std::to_string(Waiting()) + " rows wait, " + TryingAgainText(wait)}
                            .Text());
}

// On success the transaction stays open for Flush to continue, and `added` counts every row, since
// one COPY either takes all its rows or fails. After a unique violation the rollback discards the
// transaction, and returning true with copyStraightIn_ now false makes Flush send the same rows
// through kx_incoming. Any other failure returns false and leaves the transaction to Flush's
// rollback.
bool PostgresSink::CopyStraightIn(long& added) {
    PostgresConnection& db = *connection_;
    if (!db.Execute("BEGIN")) return false;
    if (!db.Copy("COPY records (" + RecordColumns() + ") FROM STDIN (FORMAT binary)", rows_)) {
        // A record already archived: this batch and the rest of the run go the other way.
        if (db.SqlState() == kUniqueViolation && db.Execute("ROLLBACK")) {
            copyStraightIn_ = false;
            return true;
        }
        return false;
    }
    added = rows_.Rows();
    return true;
}

bool PostgresSink::Flush() {
    // With nothing waiting, no transaction is opened.
    if (rows_.Empty()) return true;
    PostgresConnection& db = *connection_;
    const std::string columns = RecordColumns();
    const bool dedupe = settings_.dedupeMillis.has_value();
    long added = 0;
    long alarmsAdded = 0;
    const auto run = [&]() {
        // Into a table without any of the records, they are copied straight in; a record
        // found there makes them go through the session's table and skip what is archived.
        const bool straight = !dedupe && copyStraightIn_;
        // Trace: without --dedupe, the first flush copies straight in, and on success
        // copyStraightIn_ stays true, so the branch below is skipped. After a conflict it is
        // false, so the same batch enters the branch within this call, and every later flush takes
        // that branch directly. With --dedupe, straight is always false.
        if (straight && !CopyStraightIn(added)) return false;
        if (!straight || !copyStraightIn_) {
            if (!db.Execute("BEGIN") ||
                !db.Copy("COPY kx_incoming (" + std::string(dedupe ? "seq, first_ms, " : "") +
                             columns + ") FROM STDIN (FORMAT binary)",
                         rows_)) {
                return false;
            }
            if (dedupe) {
                // The look-up and the insert see the same records: no other station's batch
                // can come between them.
                if (!db.Execute("LOCK TABLE records IN SHARE ROW EXCLUSIVE MODE") ||
                    !db.Execute("UPDATE kx_incoming i SET target = " +
                                NearestRecord("i.rx_unix_ms", *settings_.dedupeMillis) +
                                " WHERE i.first_ms IS NULL AND i.rx_unix_ms IS NOT NULL")) {
                    return false;
                }
            }
            // Rows go in in the run's order. ON CONFLICT skips a record already archived under the
            // same rx_time and frame, so ChangedRows counts only the rows actually inserted.
            const PostgresResult inserted = db.Query(
                "INSERT INTO records (" + columns + ") SELECT " + columns + " FROM kx_incoming" +
                (dedupe ? " WHERE first_ms IS NULL AND target IS NULL ORDER BY seq" : "") +
                " ON CONFLICT (rx_time, frame) DO NOTHING");
            if (!inserted) return false;
            added = ChangedRows(inserted);
        }
        // Heard-again copies are matched by their first reception's time. The receptions insert
        // lists a record row under its own rx_time, and a matched row under its target's rx_time.
        // It drops a heard-again copy whose first reception found no record. The station is passed
        // as a parameter, so its text is never spliced into the SQL.
        if (dedupe) {
            const char* station[] = {settings_.station.c_str()};
            if (!db.Execute("UPDATE kx_incoming i SET target = " +
                            NearestRecord("i.first_ms", *settings_.dedupeMillis) +
                            " WHERE i.first_ms IS NOT NULL") ||
                !db.Query("INSERT INTO receptions (record_rx_time, frame, station, rx_time, "
                          "rx_unix_ms) SELECT coalesce(target, rx_time), frame, $1, rx_time, "
                          "rx_unix_ms FROM kx_incoming WHERE first_ms IS NULL OR target IS NOT "
                          "NULL ORDER BY seq ON CONFLICT DO NOTHING",
                          1, station)) {
                return false;
            }
        }
        // A record that turned out to be another station's reception brings no alarms and no
        // derived values.
        const std::string notReception =
            dedupe ? " WHERE NOT EXISTS (SELECT 1 FROM kx_incoming i WHERE i.rx_time = "
                     "a.rx_time AND i.frame = a.frame AND i.target IS NOT NULL)"
                   : "";
        // The COPY names no columns, so alarmRows_ fields follow kx_incoming_alarms' column order,
        // and SELECT * relies on alarms listing its columns in the same order.
        if (!alarmRows_.Empty()) {
            if (!db.Copy("COPY kx_incoming_alarms FROM STDIN (FORMAT binary)", alarmRows_)) {
                return false;
            }
            const PostgresResult alarms =
                db.Query("INSERT INTO alarms SELECT * FROM kx_incoming_alarms a" + notReception +
                         " ON CONFLICT DO NOTHING");
            if (!alarms) return false;
            alarmsAdded = ChangedRows(alarms);
        }
        if (!derivedRows_.Empty() && !WriteDerived(notReception)) return false;
        return db.Execute("COMMIT");
    };
    if (!run()) {
        // The message is read before ROLLBACK, which would replace it. The rows and counters are
        // left as they are, so the same batch is sent again on the next attempt.
        flushError_ = db.LastMessage();
        if (db.Connected()) db.Execute("ROLLBACK");
        return false;
    }
    // Counters change only after COMMIT has succeeded.
    added_ += added;
    alarmsAdded_ += alarmsAdded;
    rows_.Clear();
    alarmRows_.Clear();
    derivedRows_.Clear();
    return true;
}

bool PostgresSink::WriteDerived(const std::string& notReception) {
    PostgresConnection& db = *connection_;
    const std::string columns = DerivedColumns(settings_.derivedKeys);
    if (!db.Copy("COPY kx_incoming_derived (" + columns + ") FROM STDIN (FORMAT binary)",
                 derivedRows_)) {
        return false;
    }
    // A record imported again takes the values of this channels file, as in SQLite. One row
    // per record: a frame read twice in a batch has the same values both times.
    std::string update;
    // Builds "column = excluded.column" for each key, so a record archived before takes this run's
    // values.
    for (const std::string& key : settings_.derivedKeys) {
        const std::string column = DerivedColumnName(key);
        update += (update.empty() ? "" : ", ") + column + " = excluded." + column;
    }
    // DISTINCT ON keeps one row per key, because PostgreSQL refuses an ON CONFLICT DO UPDATE that
    // would change the same row twice in one statement.
    return db.Execute("INSERT INTO derived (" + columns + ") SELECT DISTINCT ON (rx_time, frame) " +
                      columns + " FROM kx_incoming_derived a" + notReception +
                      " ON CONFLICT (rx_time, frame) DO UPDATE SET " + update);
}

bool PostgresSink::Finish() {
    if (Failed()) return false;
    // The result of this last flush is not checked, because whatever it leaves waiting is counted
    // just below.
    if (settings_.commit == Commit::EachRecord && retryAt_) {
        // One last attempt at what waits.
        if (connection_->Connected() || (connection_->Reconnect() && PrepareSession())) Flush();
    } else if (!Flush()) {
        return Fail({"cannot add records to database", shownUrl_, flushError_});
    }
    // Rows still waiting, plus those dropped while the queue was full, make the run fail even
    // though each Write returned.
    if (const long unwritten = Waiting() + dropped_; unwritten > 0) {
        return Fail(
            {"", "",
             std::to_string(unwritten) + " rows were not written to PostgreSQL " + shownUrl_});
    }
    connection_.reset();
    return true;
}

// Discards every queued row without flushing and closes the connection.
void PostgresSink::Abandon() {
    rows_.Clear();
    alarmRows_.Clear();
    derivedRows_.Clear();
    connection_.reset();
}

}  // namespace kx
