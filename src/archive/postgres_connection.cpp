/*
 * Wraps one libpq connection, reached through Pq() once the constructor has loaded the library
 * with LoadPqLibrary. The connection runs plain or parameterised statements and bulk-loads rows
 * with a binary COPY built by CopyRows. Every libpq message is turned into a single line.
 * sqlState_ and copyError_ are cleared at the start of each Query or Copy, so LastMessage and the
 * SQLSTATE describe the latest call. CopyRows builds the binary COPY stream: a header, then for
 * each row a 16-bit field count and length-prefixed big-endian fields; Copy appends the end
 * marker.
 */
#include "archive/postgres_connection.h"

#include <bit>
#include <cstring>

#include "archive/influx_sender.h"
#include "archive/pq_library.h"

namespace kx {

namespace {

// libpq prints the server's notices ("relation ... already exists, skipping") on standard
// error by default; the program reports what matters itself.
void IgnoreNotice(void*, const char*) {}

// libpq's messages end in a newline and may span lines ("\n\tIs the server running ...").
std::string OneLine(const char* message) {
    // Example: "could not connect\n\tIs the server running?\n" becomes "could not connect; Is the
    // server running?": an inner newline turns into "; ", a tab is dropped, and the final newline
    // adds nothing.
    std::string line;
    for (const char* c = message ? message : ""; *c; ++c) {
        if (*c == '\n') {
            if (c[1] != '\0') line += "; ";
        } else if (*c != '\t') {
            line += *c;
        }
    }
    while (!line.empty() && line.back() == ' ') line.pop_back();
    return line;
}

}  // namespace

bool IsPostgresUrl(std::string_view text) {
    return text.starts_with("postgresql://") || text.starts_with("postgres://");
}

void PostgresResultFree::operator()(pg_result* result) const {
    Pq().clear(result);
}

PostgresConnection::PostgresConnection(std::string url)
    : url_(std::move(url)), shownUrl_(UrlForMessages(url_)) {
    // A server that does not answer is given up after 10 s (a live run tries again later),
    // unless the URL says otherwise: its parameters come after this one and win.
    const char* const keywords[] = {"connect_timeout", "dbname", nullptr};
    // The whole URL is passed as dbname; the expand flag of 1 below makes libpq parse it as a
    // connection string, so its settings follow connect_timeout and take its place.
    const char* const values[] = {"10", url_.c_str(), nullptr};
    std::string why;
    if (!LoadPqLibrary(why)) {
        error_ = {"cannot connect to", shownUrl_, why};
        return;
    }
    conn_ = Pq().connectdbParams(keywords, values, 1);
    // A null connection means libpq could not allocate one.
    if (!conn_) {
        error_ = {"cannot connect to", shownUrl_, "out of memory"};
        return;
    }
    // On a failed status conn_ stays set, so LastMessage can read its error and the destructor
    // finishes it.
    if (Pq().status(conn_) != CONNECTION_OK) {
        error_ = {"cannot connect to", shownUrl_, LastMessage()};
        return;
    }
    Pq().setNoticeProcessor(conn_, IgnoreNotice, nullptr);
}

PostgresConnection::~PostgresConnection() {
    if (conn_) Pq().finish(conn_);
}

bool PostgresConnection::Connected() const {
    return conn_ && Pq().status(conn_) == CONNECTION_OK;
}

bool PostgresConnection::Reconnect() {
    if (!conn_) return false;
    // reset reconnects with the same parameters; notices are silenced again once the connection is
    // OK.
    Pq().reset(conn_);
    if (Pq().status(conn_) != CONNECTION_OK) return false;
    Pq().setNoticeProcessor(conn_, IgnoreNotice, nullptr);
    return true;
}

std::string PostgresConnection::LastMessage() const {
    // A COPY send error comes first, since the connection's own message may not describe it.
    if (!copyError_.empty()) return copyError_;
    const std::string message = OneLine(conn_ ? Pq().errorMessage(conn_) : nullptr);
    return message.empty() ? "no answer from the server" : message;
}

bool PostgresConnection::Execute(const std::string& sql) {
    return ResultOk(Query(sql));
}

PostgresResult PostgresConnection::Query(const std::string& sql, int count,
                                         const char* const* params, bool binaryResult) {
    copyError_.clear();
    sqlState_.clear();
    // Without parameters the simple protocol runs several statements at once.
    PostgresResult result(count == 0 && !binaryResult
                              ? Pq().exec(conn_, sql.c_str())
                              : Pq().execParams(conn_, sql.c_str(), count, nullptr, params, nullptr,
                                                nullptr, binaryResult ? 1 : 0));
    if (!ResultOk(result)) {
        KeepSqlState(result.get());
        // A failed statement gives a null result; its SQLSTATE stays available.
        return nullptr;
    }
    return result;
}

void PostgresConnection::KeepSqlState(const pg_result* result) {
    const char* state = result ? Pq().resultErrorField(result, PG_DIAG_SQLSTATE) : nullptr;
    // Only the first SQLSTATE is kept, so later results do not overwrite the original cause.
    if (state && sqlState_.empty()) sqlState_ = state;
}

bool PostgresConnection::Copy(const std::string& copySql, const CopyRows& rows) {
    copyError_.clear();
    sqlState_.clear();
    PostgresResult start(Pq().exec(conn_, copySql.c_str()));
    // The server must answer the COPY statement with COPY_IN before any rows are sent.
    if (!start || Pq().resultStatus(start.get()) != PGRES_COPY_IN) {
        KeepSqlState(start.get());
        return false;
    }
    // The trailer is a 16-bit field count of -1.
    static constexpr char kEnd[] = {'\xff', '\xff'};  // a row of -1 fields: the end
    const std::string_view data = rows.Data();
    // The whole buffer goes in one putCopyData call, with its size given as an int.
    if (Pq().putCopyData(conn_, data.data(), static_cast<int>(data.size())) != 1 ||
        Pq().putCopyData(conn_, kEnd, sizeof kEnd) != 1 || Pq().putCopyEnd(conn_, nullptr) != 1) {
        copyError_ = OneLine(Pq().errorMessage(conn_));
        if (copyError_.empty()) copyError_ = "the server stopped taking the rows";
    }
    // The outcome of the COPY; a broken connection ends with a null result.
    bool ok = copyError_.empty();
    // Every pending result is read until null, so the connection is free for the next command; any
    // result that is not COMMAND_OK makes the copy fail.
    while (PGresult* result = Pq().getResult(conn_)) {
        if (Pq().resultStatus(result) != PGRES_COMMAND_OK) {
            ok = false;
            KeepSqlState(result);
        }
        Pq().clear(result);
    }
    // A connection that broke during the copy fails it even when no result said so.
    return ok && Connected();
}

bool ResultOk(const PostgresResult& result) {
    if (!result) return false;
    switch (Pq().resultStatus(result.get())) {
        case PGRES_COMMAND_OK:
        case PGRES_TUPLES_OK:
        // COPY_IN counts as success, so a COPY statement sent through Query returns its result.
        case PGRES_COPY_IN: return true;
        default: return false;
    }
}

long ChangedRows(const PostgresResult& result) {
    // cmdTuples is empty for commands that report no row count; that gives 0.
    const char* rows = result ? Pq().cmdTuples(result.get()) : "";
    return rows && *rows ? std::strtol(rows, nullptr, 10) : 0;
}

void CopyRows::Clear() {
    static constexpr char kHeader[] = "PGCOPY\n\xff\r\n";  // and its '\0': 11 bytes
    // The binary COPY signature, including its closing zero byte.
    data_.assign(kHeader, sizeof kHeader);
    Put32(0);  // flags
    Put32(0);  // no header extension
    rows_ = 0;
}

void CopyRows::Put32(std::uint32_t value) {
    // Big-endian order: 8 becomes the bytes 00 00 00 08.
    const char bytes[4] = {static_cast<char>(value >> 24), static_cast<char>(value >> 16),
                           static_cast<char>(value >> 8), static_cast<char>(value)};
    data_.append(bytes, 4);
}

void CopyRows::BeginRow(int fields) {
    // The field count is a 16-bit big-endian number.
    data_ += static_cast<char>(fields >> 8);
    data_ += static_cast<char>(fields);
    ++rows_;
}

void CopyRows::Null() {
    // A field length of -1 marks a null.
    Put32(0xffffffffu);
}

void CopyRows::Int64(std::int64_t value) {
    const auto bits = static_cast<std::uint64_t>(value);
    // A length of 8, then the high and low 32-bit halves.
    Put32(8);
    Put32(static_cast<std::uint32_t>(bits >> 32));
    Put32(static_cast<std::uint32_t>(bits));
}

void CopyRows::Double(double value) {
    // The double goes as its raw bit pattern, the binary form of float8.
    Int64(std::bit_cast<std::int64_t>(value));
}

void CopyRows::Bytes(std::string_view bytes) {
    // A 32-bit length comes first, then the bytes unchanged.
    Put32(static_cast<std::uint32_t>(bytes.size()));
    data_.append(bytes);
}

}  // namespace kx
