#pragma once
// A connection to a PostgreSQL server through libpq, made from a postgresql:// or postgres://
// URL, which libpq reads itself: its conventions hold (PGPASSWORD and the other PG*
// variables, ~/.pgpass, sslmode and the other parameters, a Unix socket folder as the host).
// Messages name the server by its URL without user, password and parameters.

#include <cstdint>
#include <memory>
#include <string>
#include <string_view>

#include "util/failure.h"

struct pg_conn;
struct pg_result;

namespace kx {

// Whether `text` names a PostgreSQL database (postgresql:// or postgres://) rather than a file.
bool IsPostgresUrl(std::string_view text);

// The result of one statement; freed when it goes.
struct PostgresResultFree {
    void operator()(pg_result* result) const;
};
using PostgresResult = std::unique_ptr<pg_result, PostgresResultFree>;

class PostgresConnection {
public:
    // Connects at once; Error() says why that failed.
    explicit PostgresConnection(std::string url);
    ~PostgresConnection();
    PostgresConnection(const PostgresConnection&) = delete;
    PostgresConnection& operator=(const PostgresConnection&) = delete;

    // The URL as messages show it ("postgresql://db.example.org:5432/kestralix").
    const std::string& ShownUrl() const { return shownUrl_; }
    // Why connecting failed, or empty.
    const Failure& Error() const { return error_; }
    bool Connected() const;
    // Connects again after the connection was lost; false while the server does not answer.
    bool Reconnect();

    // The server's last message on one line (libpq writes several).
    std::string LastMessage() const;

    // Runs statements that return no rows; false on failure (LastMessage says why).
    bool Execute(const std::string& sql);
    // Runs a statement; null when it failed. `params` are texts (null pointers for NULL).
    PostgresResult Query(const std::string& sql, int count = 0, const char* const* params = nullptr,
                         bool binaryResult = false);
    // Runs `copySql` (COPY ... FROM STDIN (FORMAT binary)) with the rows of `rows`; false on
    // failure.
    bool Copy(const std::string& copySql, const class CopyRows& rows);

    // The SQLSTATE code of the last statement's failure ("23505" a unique key), or empty.
    const std::string& SqlState() const { return sqlState_; }

private:
    void KeepSqlState(const pg_result* result);

    std::string url_;
    std::string shownUrl_;
    pg_conn* conn_ = nullptr;
    Failure error_;
    std::string copyError_;  // a failure of the COPY protocol itself, before the server's
    std::string sqlState_;
};

// Whether `result` succeeded (a command, rows, or a COPY about to start).
bool ResultOk(const PostgresResult& result);
// The number of rows a command changed.
long ChangedRows(const PostgresResult& result);

// Appends to a binary COPY buffer (the PGCOPY format: network byte order, each field's length
// before it, -1 for NULL).
class CopyRows {
public:
    CopyRows() { Clear(); }
    // Drops the rows.
    void Clear();
    bool Empty() const { return rows_ == 0; }
    long Rows() const { return rows_; }
    void BeginRow(int fields);
    void Null();
    void Int64(std::int64_t value);
    void Double(double value);
    void Bytes(std::string_view bytes);  // text or bytea
    // The header and the rows, without the end marker (Copy sends it).
    std::string_view Data() const { return data_; }

private:
    void Put32(std::uint32_t value);
    std::string data_;
    long rows_ = 0;
};

}  // namespace kx
