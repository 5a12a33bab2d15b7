/*
 * Reads archived records back from either an SQLite file or a PostgreSQL database; the back end is
 * chosen by whether the source is a PostgreSQL URL. SelectSql builds one statement for both,
 * differing only in the placeholder form and in the column that orders records of one time. The
 * SQLite binding in Prepare and the PostgreSQL Parameters list supply values in the same since,
 * until, station order. SQLite rows are stepped one at a time, while PostgreSQL rows come in
 * batches from a read-only binary cursor; both hand each frame to a take callback that returns
 * false to stop. LoadArchive, StationsInArchive and LoadPostgresFrames build on ReadArchive or on
 * a connection for loading, pass counts and dedupe.
 */
#include "archive/archive_reader.h"

#include <sqlite3.h>

#include <cerrno>
#include <cstring>
#include <filesystem>
#include <memory>
#include <set>

#include "archive/influx_sender.h"
#include "archive/postgres_connection.h"
#include "archive/reception_table.h"
#include "archive/pq_library.h"
#include "decode/session.h"
#include "decode/telemetry_decoder.h"
#include "util/shown_path.h"

namespace kx {

namespace {

// PostgreSQL hands the rows over this many at a time.
constexpr int kFetchRows = 10000;

// The statement that selects the query's records; `placeholder(n)` writes the n-th parameter
// (since, until, station, in that order of those given) and `added` orders records of one
// reception time (SQLite's rowid, PostgreSQL's ctid).
std::string SelectSql(const ArchiveQuery& query, const std::function<std::string(int)>& placeholder,
                      const char* added) {
    // An empty `where` makes the first condition start with " WHERE " and every later one with "
    // AND ".
    std::string where;
    int n = 0;
    const auto condition = [&where](const std::string& text) {
        where += (where.empty() ? " WHERE " : " AND ") + text;
    };
    // A placeholder is numbered only when its condition is present: with only until and station
    // set they become ?1 and ?2 (or $1 and $2), matching Parameters and Prepare.
    if (query.sinceMillis) condition("rx_unix_ms >= " + placeholder(++n));
    if (query.untilMillis) condition("rx_unix_ms <= " + placeholder(++n));
    // EXISTS selects a record once even when several stations received it.
    if (query.station) {
        condition(
            "EXISTS (SELECT 1 FROM receptions c WHERE c.record_rx_time = records.rx_time "
            "AND c.frame = records.frame AND c.station = " +
            placeholder(++n) + ")");
    }
    // The ordering column is renamed `added` so that both the inner and the outer query can sort
    // by it.
    std::string inner = std::string("SELECT rx_time, rx_unix_ms, frame, ") + added +
                        " AS added FROM records" + where;
    // The inner query picks the newest N, putting records without a time last; the outer query
    // sorts them back to ascending order. For example, newest 3 of times 1, 2, 5 and 9 picks 9, 5
    // and 2, then returns 2, 5, 9.
    if (query.newest) {
        inner += " ORDER BY rx_unix_ms DESC NULLS LAST, added DESC LIMIT " +
                 std::to_string(*query.newest);
    }
    // NULLS FIRST puts records without a reception time first, and `added` breaks ties between
    // records of one time.
    return "SELECT rx_time, rx_unix_ms, frame FROM (" + inner +
           ") AS selected ORDER BY rx_unix_ms NULLS FIRST, added";
}

std::string CountSql(const ArchiveQuery& query, const std::function<std::string(int)>& placeholder,
                     const char* added) {
    // The copy drops `newest`, so the count covers every matching record.
    ArchiveQuery all = query;
    all.newest.reset();
    return "SELECT count(*) FROM (" + SelectSql(all, placeholder, added) + ") AS counted";
}

// The query's parameters as texts, in the order SelectSql numbers them.
std::vector<std::string> Parameters(const ArchiveQuery& query) {
    // PostgreSQL gets these as text parameters, so the numbers are turned into decimal strings.
    std::vector<std::string> params;
    if (query.sinceMillis) params.push_back(std::to_string(*query.sinceMillis));
    if (query.untilMillis) params.push_back(std::to_string(*query.untilMillis));
    if (query.station) params.push_back(*query.station);
    return params;
}

// --- SQLite -----------------------------------------------------------------------------

class SqliteArchive {
public:
    explicit SqliteArchive(const std::string& path) : path_(path) {
        // When opening yields neither a handle nor a failure, the failure is reported with
        // ENOENT's text.
        db_ = OpenDatabaseForReading(path, &error_);
        if (!db_ && !error_) error_ = {"cannot read database", path, std::strerror(ENOENT)};
    }
    ~SqliteArchive() {
        // Both calls accept null, so destruction is harmless after a failed open or prepare.
        sqlite3_finalize(statement_);
        sqlite3_close(db_);
    }
    // A copy would finalize and close the same handles twice.
    SqliteArchive(const SqliteArchive&) = delete;
    SqliteArchive& operator=(const SqliteArchive&) = delete;

    // Prepares `sql` with the query's parameters bound.
    bool Prepare(const std::string& sql, const ArchiveQuery& query) {
        // A failure from the constructor stops here, so prepare never runs on a null handle.
        if (error_) return false;
        if (sqlite3_prepare_v2(db_, sql.c_str(), -1, &statement_, nullptr) != SQLITE_OK) {
            return Failed("cannot read database");
        }
        int n = 0;
        if (query.sinceMillis) sqlite3_bind_int64(statement_, ++n, *query.sinceMillis);
        if (query.untilMillis) sqlite3_bind_int64(statement_, ++n, *query.untilMillis);
        if (query.station) {
            // SQLITE_STATIC means SQLite does not copy the text, so `query` must outlive the
            // stepping; in both callers it does.
            sqlite3_bind_text(statement_, ++n, query.station->data(),
                              static_cast<int>(query.station->size()), SQLITE_STATIC);
        }
        return true;
    }
    sqlite3_stmt* Statement() { return statement_; }
    bool Failed(const char* action) {
        // Without a handle there is no SQLite message to read.
        error_ = {action, path_, db_ ? sqlite3_errmsg(db_) : "out of memory"};
        return false;
    }
    const Failure& Error() const { return error_; }

private:
    std::string path_;
    sqlite3* db_ = nullptr;
    sqlite3_stmt* statement_ = nullptr;
    Failure error_;
};

std::string SqlitePlaceholder(int n) {
    return "?" + std::to_string(n);
}

// sqlite3_column_blob gives null for an empty or NULL value; the view then points at "" with
// length 0.
std::string_view ColumnBytes(sqlite3_stmt* s, int column) {
    const void* bytes = sqlite3_column_blob(s, column);
    return {bytes ? static_cast<const char*>(bytes) : "",
            static_cast<std::size_t>(sqlite3_column_bytes(s, column))};
}

Failure ReadSqlite(const ArchiveQuery& query,
                   const std::function<bool(const ArchivedFrame&)>& take) {
    SqliteArchive archive(query.source);
    // rowid orders records of one reception time by insertion.
    if (!archive.Prepare(SelectSql(query, SqlitePlaceholder, "rowid"), query)) {
        return archive.Error();
    }
    sqlite3_stmt* s = archive.Statement();
    int rc;
    while ((rc = sqlite3_step(s)) == SQLITE_ROW) {
        // These views point into SQLite's buffers, which stay valid only until the next step;
        // `take` must copy whatever it keeps.
        const std::string_view rxTime(reinterpret_cast<const char*>(sqlite3_column_text(s, 0)),
                                      static_cast<std::size_t>(sqlite3_column_bytes(s, 0)));
        std::optional<std::int64_t> rxMillis;
        // A NULL reception time stays an empty optional rather than 0.
        if (sqlite3_column_type(s, 1) != SQLITE_NULL) rxMillis = sqlite3_column_int64(s, 1);
        // When `take` declines, reading ends without a failure.
        if (!take({rxTime, rxMillis, ColumnBytes(s, 2)})) return {};
    }
    // The loop ends on SQLITE_DONE or on an error; any result other than DONE is recorded as the
    // failure.
    if (rc != SQLITE_DONE) archive.Failed("cannot read database");
    return archive.Error();
}

Failure CountSqlite(const ArchiveQuery& query, long& count) {
    SqliteArchive archive(query.source);
    if (!archive.Prepare(CountSql(query, SqlitePlaceholder, "rowid"), query)) {
        return archive.Error();
    }
    // A count query yields exactly one row; any other step result becomes the failure returned
    // below.
    if (sqlite3_step(archive.Statement()) != SQLITE_ROW) archive.Failed("cannot read database");
    count = static_cast<long>(sqlite3_column_int64(archive.Statement(), 0));
    return archive.Error();
}

// --- PostgreSQL -------------------------------------------------------------------------

std::string PostgresPlaceholder(int n) {
    return "$" + std::to_string(n);
}

// The cursor is BINARY, so an int8 column arrives as 8 bytes in network order; for example, 00 00
// 00 00 00 00 01 00 gives 256.
std::int64_t BigEndian64(const char* bytes) {
    std::uint64_t value = 0;
    for (int k = 0; k < 8; ++k) value = (value << 8) | static_cast<unsigned char>(bytes[k]);
    return static_cast<std::int64_t>(value);
}

// Runs `sql` with the query's parameters as a cursor; hands each batch of rows to `take`.
Failure ReadPostgresRows(const ArchiveQuery& query, const std::string& sql,
                         const std::function<bool(pg_result*)>& take) {
    PostgresConnection db(query.source);
    if (db.Error()) return db.Error();
    const Failure failed{"cannot read database", db.ShownUrl(), ""};
    const std::vector<std::string> params = Parameters(query);
    std::vector<const char*> values;
    for (const std::string& param : params) values.push_back(param.c_str());
    // A cursor declared without HOLD exists only inside a transaction, so BEGIN must come first.
    if (!db.Execute("BEGIN READ ONLY") ||
        !db.Query("DECLARE kx_read BINARY NO SCROLL CURSOR FOR " + sql,
                  static_cast<int>(values.size()), values.data())) {
        return {failed.action, failed.path, db.LastMessage()};
    }
    // Each FETCH returns at most kFetchRows rows, so only one batch is held at a time.
    const std::string fetch = "FETCH " + std::to_string(kFetchRows) + " FROM kx_read";
    for (;;) {
        const PostgresResult rows = db.Query(fetch);
        if (!rows) return {failed.action, failed.path, db.LastMessage()};
        // An empty batch means the cursor is exhausted, and a false from `take` stops early;
        // either way, COMMIT below ends the transaction and its cursor.
        if (Pq().ntuples(rows.get()) == 0 || !take(rows.get())) break;
    }
    db.Execute("COMMIT");
    return {};
}

Failure ReadPostgres(const ArchiveQuery& query,
                     const std::function<bool(const ArchivedFrame&)>& take) {
    return ReadPostgresRows(
        query, SelectSql(query, PostgresPlaceholder, "ctid"), [&take](pg_result* rows) {
            const int count = Pq().ntuples(rows);
            for (int row = 0; row < count; ++row) {
                std::optional<std::int64_t> rxMillis;
                // libpq gives an empty string for NULL, so decoding 8 bytes is done only after
                // this check.
                if (!Pq().getisnull(rows, row, 1)) {
                    rxMillis = BigEndian64(Pq().getvalue(rows, row, 1));
                }
                // In binary format a text column is its raw bytes, so lengths come from getlength.
                // The views live only as long as this batch's result.
                const ArchivedFrame frame{{Pq().getvalue(rows, row, 0),
                                           static_cast<std::size_t>(Pq().getlength(rows, row, 0))},
                                          rxMillis,
                                          {Pq().getvalue(rows, row, 2),
                                           static_cast<std::size_t>(Pq().getlength(rows, row, 2))}};
                // Returning false from the batch callback also ends the fetch loop.
                if (!take(frame)) return false;
            }
            return true;
        });
}

}  // namespace

std::string ShownSource(const std::string& source) {
    // A URL may carry a password, so messages name it through UrlForMessages.
    return ShownPath(IsPostgresUrl(source) ? UrlForMessages(source) : source);
}

Failure ReadArchive(const ArchiveQuery& query,
                    const std::function<bool(const ArchivedFrame&)>& take) {
    return IsPostgresUrl(query.source) ? ReadPostgres(query, take) : ReadSqlite(query, take);
}

Failure CountArchive(const ArchiveQuery& query, long& count) {
    // Reset first, so a failure leaves the count at 0.
    count = 0;
    if (!IsPostgresUrl(query.source)) return CountSqlite(query, count);
    PostgresConnection db(query.source);
    if (db.Error()) return db.Error();
    const std::vector<std::string> params = Parameters(query);
    std::vector<const char*> values;
    for (const std::string& param : params) values.push_back(param.c_str());
    const PostgresResult result = db.Query(CountSql(query, PostgresPlaceholder, "ctid"),
                                           static_cast<int>(values.size()), values.data());
    if (!result) return {"cannot read database", db.ShownUrl(), db.LastMessage()};
    count = std::strtol(Pq().getvalue(result.get(), 0, 0), nullptr, 10);
    return {};
}

Failure LoadArchive(FrameRouter& router, const ArchiveQuery& query, long expectedRecords) {
    Session& session = router.session();
    FrameEvents& port = router.events();
    // The source as messages name it: a URL may hold a password.
    session.CurrentInputPath = ShownSource(query.source);
    port.OnStatus(session.CurrentInputPath);
    port.OnLoadBusy(true);
    port.OnLoadProgressShown();
    // With no expected count (the default of 0), no step total is announced.
    if (expectedRecords >= 1) port.OnLoadSteps(static_cast<int>(expectedRecords));
    int step = 0;
    const Failure error = ReadArchive(query, [&](const ArchivedFrame& frame) {
        // A false from ContinueLoad stops reading without a failure.
        if (!port.ContinueLoad()) return false;
        // Archived frames are routed as SourceKind::File, the same as a file's frames.
        router.Route({frame.frame, frame.rxTime, SourceKind::File});
        port.OnLoadStep(++step);
        return true;
    });
    // Finish is announced whether or not reading failed; only the failing path clears the busy
    // state here.
    port.OnLoadFinished();
    if (error) {
        port.OnLoadBusy(false);
        return error;
    }
    // Frames that did not fit the store get a line in the session log.
    if (session.Store.FramesNotStored() > 0) {
        AppendSessionLog(session, port, StoreFullCountText(session.Store) + "\r\n");
    }
    return {};
}

StationsCount StationsInArchive(const std::string& source) {
    if (!IsPostgresUrl(source)) {
        // shared_ptr keeps the returned function copyable while all copies share the single
        // database opened here.
        auto sqlite = std::make_shared<StationsInDatabase>(source);
        return [sqlite](std::int64_t from, std::int64_t to, const std::string& station) {
            return sqlite->Count(from, to, station);
        };
    }
    auto db = std::make_shared<PostgresConnection>(source);
    return [db](std::int64_t from, std::int64_t to, const std::string& station) {
        std::set<std::string> stations;
        // The given station is counted even when the query finds none of its receptions.
        if (!station.empty()) stations.insert(station);
        const std::string fromText = std::to_string(from), toText = std::to_string(to);
        const char* params[] = {fromText.c_str(), toText.c_str()};
        const PostgresResult result =
            db->Error() ? nullptr
                        : db->Query("SELECT DISTINCT station FROM receptions WHERE rx_unix_ms "
                                    "BETWEEN $1 AND $2",
                                    2, params);
        for (int row = 0; result && row < Pq().ntuples(result.get()); ++row) {
            stations.emplace(Pq().getvalue(result.get(), row, 0));
        }
        return static_cast<int>(stations.size());
    };
}

Failure LoadPostgresFrames(const std::string& url, FrameDedupe& dedupe) {
    {
        // A database without records yet (the run makes the table) holds no frames.
        PostgresConnection db(url);
        if (db.Error()) return db.Error();
        const PostgresResult result = db.Query("SELECT to_regclass('records') IS NULL");
        if (!result) return {"cannot read database", db.ShownUrl(), db.LastMessage()};
        // to_regclass yields NULL when the table does not exist; the IS NULL test then reads as
        // 't'.
        if (Pq().getvalue(result.get(), 0, 0)[0] == 't') return {};
    }
    // A query with no filters selects every record.
    ArchiveQuery query;
    query.source = url;
    return ReadArchive(query, [&dedupe](const ArchivedFrame& frame) {
        // Records without a reception time are skipped, since dedupe needs a time.
        if (frame.rxMillis) dedupe.AddStored(frame.frame, *frame.rxMillis);
        return true;
    });
}

}  // namespace kx
