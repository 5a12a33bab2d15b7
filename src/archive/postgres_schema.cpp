/*
 * Builds the SQL that creates the PostgreSQL archive's tables, and checks an existing database's
 * layout version inside one locked transaction before running that SQL. PostgresCreateSql joins
 * the layout table, `records` with one column per kChannelTable entry, and the optional
 * receptions, alarms and derived tables. PreparePostgresSchema opens a transaction, takes the
 * advisory lock, looks up which tables exist and the stored version, and refuses foreign or newer
 * layouts. It then creates what is missing and stores the version. Every refusal goes through
 * Refused, so the transaction and its lock end before the reason is returned.
 */
#include "archive/postgres_schema.h"

#include <cstdlib>
#include <optional>

#include "archive/derived_table.h"
#include "archive/postgres_connection.h"
#include "archive/pq_library.h"
#include "archive/sqlite_schema.h"
#include "decode/channel_table.h"

namespace kx {

namespace {

// The key of the advisory lock that runs hold while they make or check the layout.
constexpr const char* kLayoutLock = "SELECT pg_advisory_xact_lock(7401463620172318)";

std::string RecordsSql() {
    std::string sql =
        "CREATE TABLE IF NOT EXISTS records (\n"
        "    rx_time text NOT NULL,\n"
        "    rx_unix_ms bigint,\n"
        "    obc_time text NOT NULL,\n"
        "    obc_unix bigint,\n"
        "    frame bytea NOT NULL,\n";
    for (const ChannelDef& channel : kChannelTable) {
        sql += "    ";
        sql += channel.key;
        sql += " double precision,\n";
    }
    // The server computes rx_at from rx_unix_ms: 1500 becomes 1.5 seconds after the epoch, and a
    // NULL rx_unix_ms leaves it NULL. Being GENERATED it cannot be written, which is why the
    // sink's column lists leave it out; UNIQUE (rx_time, frame) is the key the sink's ON CONFLICT
    // clauses name.
    sql +=
        "    rx_at timestamptz GENERATED ALWAYS AS "
        "(to_timestamp(rx_unix_ms::double precision / 1000)) STORED,\n"
        "    UNIQUE (rx_time, frame)\n);\n"
        "CREATE INDEX IF NOT EXISTS records_rx_unix_ms ON records (rx_unix_ms);\n"
        "CREATE INDEX IF NOT EXISTS records_obc_unix ON records (obc_unix);\n";
    return sql;
}

constexpr const char* kReceptionsSql =
    "CREATE TABLE IF NOT EXISTS receptions (\n"
    "    record_rx_time text NOT NULL,\n"
    "    frame bytea NOT NULL,\n"
    "    station text NOT NULL,\n"
    "    rx_time text NOT NULL,\n"
    "    rx_unix_ms bigint,\n"
    "    UNIQUE (record_rx_time, frame, station, rx_time)\n"
    ");\n"
    "CREATE INDEX IF NOT EXISTS receptions_rx_unix_ms ON receptions (rx_unix_ms);\n";

// An alarm row names its record by the record's key, as a reception does.
constexpr const char* kAlarmsSql =
    "CREATE TABLE IF NOT EXISTS alarms (\n"
    "    rx_time text NOT NULL,\n"
    "    rx_unix_ms bigint,\n"
    "    frame bytea NOT NULL,\n"
    "    channel text NOT NULL,\n"
    "    value double precision NOT NULL,\n"
    "    level text NOT NULL,\n"
    "    bound text NOT NULL,\n"
    "    UNIQUE (rx_time, frame, channel, level)\n"
    ");\n"
    "CREATE INDEX IF NOT EXISTS alarms_rx_unix_ms ON alarms (rx_unix_ms);\n";

// A derived channel's value per record, named by the record's key as in SQLite.
std::string DerivedSql(const std::vector<std::string>& keys) {
    std::string sql =
        "CREATE TABLE IF NOT EXISTS derived (\n"
        "    rx_time text NOT NULL,\n"
        "    frame bytea NOT NULL,\n"
        "    UNIQUE (rx_time, frame)\n"
        ");\n";
    for (const std::string& key : keys) {
        sql += "ALTER TABLE derived ADD COLUMN IF NOT EXISTS " + DerivedColumnName(key) +
               " double precision;\n";
    }
    return sql;
}

// Whether the table `name` exists where the connection's search path finds it; empty when
// the look-up failed.
std::optional<bool> HasTable(PostgresConnection& connection, const char* name) {
    // The name goes as a parameter rather than into the SQL text. to_regclass yields NULL for a
    // name that finds no relation, so the query always returns one boolean row, which libpq's text
    // format shows as "t" or "f".
    const char* params[] = {name};
    const PostgresResult result = connection.Query("SELECT to_regclass($1) IS NOT NULL", 1, params);
    if (!result) return std::nullopt;
    return Pq().getvalue(result.get(), 0, 0)[0] == 't';
}

// Rolls back the transaction PreparePostgresSchema began, which also releases the
// transaction-scoped advisory lock. Callers pass LastMessage() as the argument, so it is read
// before this ROLLBACK could replace it; the rollback's own result is ignored.
std::string Refused(PostgresConnection& connection, std::string why) {
    connection.Execute("ROLLBACK");
    return why;
}

}  // namespace

std::string PostgresCreateSql(const PostgresTables& tables) {
    std::string sql =
        "CREATE TABLE IF NOT EXISTS kestralix_layout (version bigint NOT NULL);\n" + RecordsSql();
    if (tables.receptions) sql += kReceptionsSql;
    if (tables.alarms) sql += kAlarmsSql;
    if (!tables.derivedKeys.empty()) sql += DerivedSql(tables.derivedKeys);
    return sql;
}

std::string PreparePostgresSchema(PostgresConnection& connection, const PostgresTables& tables) {
    // pg_advisory_xact_lock waits until another run's transaction holding the same key ends, so
    // two runs never check and create the layout at once; the lock lasts until COMMIT or ROLLBACK.
    if (!connection.Execute("BEGIN") || !connection.Execute(kLayoutLock)) {
        return Refused(connection, connection.LastMessage());
    }
    const auto hasLayout = HasTable(connection, "kestralix_layout");
    const auto hasRecords = HasTable(connection, "records");
    if (!hasLayout || !hasRecords) return Refused(connection, connection.LastMessage());
    // A database without kestralix_layout counts as new, at this program's version.
    long long version = kSqliteSchemaVersion;
    if (*hasLayout) {
        const PostgresResult result = connection.Query("SELECT max(version) FROM kestralix_layout");
        if (!result) return Refused(connection, connection.LastMessage());
        // max() over an empty table is NULL, turned into -1 so that the check below refuses it.
        version = Pq().getisnull(result.get(), 0, 0)
                      ? -1
                      : std::strtoll(Pq().getvalue(result.get(), 0, 0), nullptr, 10);
    }
    // Without the layout table, version keeps its default and passes the version checks, so this
    // is the only check that stops a records table of another origin.
    if (*hasRecords && !*hasLayout) {
        return Refused(connection,
                       "its table records was not made by this program (there is no table "
                       "kestralix_layout): use another database");
    }
    if (version > kSqliteSchemaVersion) {
        return Refused(connection, "made by a newer version of this program (layout " +
                                       std::to_string(version) +
                                       "; this version knows layouts up to " +
                                       std::to_string(kSqliteSchemaVersion) +
                                       "): use that version, or another database");
    }
    if (version < 0) {
        return Refused(connection,
                       "its table kestralix_layout holds no version: use another "
                       "database");
    }
    if (!connection.Execute(PostgresCreateSql(tables))) {
        return Refused(connection, connection.LastMessage());
    }
    const std::string setVersion =
        *hasLayout
            ? "UPDATE kestralix_layout SET version = " + std::to_string(kSqliteSchemaVersion)
            : "INSERT INTO kestralix_layout VALUES (" + std::to_string(kSqliteSchemaVersion) + ")";
    // The version row is written only for a new database, by INSERT, or for one at an older
    // layout, by UPDATE; a database already at kSqliteSchemaVersion is not written to.
    if ((version != kSqliteSchemaVersion || !*hasLayout) && !connection.Execute(setVersion)) {
        return Refused(connection, connection.LastMessage());
    }
    if (!connection.Execute("COMMIT")) return connection.LastMessage();
    return {};
}

}  // namespace kx
