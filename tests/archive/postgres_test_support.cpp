/*
 * Runs a throwaway PostgreSQL cluster for the tests and queries it through libpq. The constructor
 * makes the cluster with initdb in its TempDir and starts it; Start and Stop drive pg_ctl through
 * RunAsOwner, which puts runuser in front when the process is root, so the server programs run as
 * the cluster's owner. running_ is set by Start and cleared by Stop, and the destructor stops only
 * a server that runs. PostgresRows and PostgresExecute open a new connection for each call through
 * Connect and Run, which throw std::runtime_error carrying libpq's message.
 */
#include "postgres_test_support.h"

#include <libpq-fe.h>
#include <pwd.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cctype>
#include <cstdlib>
#include <filesystem>
#include <memory>
#include <stdexcept>

#include "archive_test_support.h"
#include "decode/field_readers.h"
#include "decode/number_text.h"

namespace kx::test {

namespace {

constexpr const char* kPostgresBin = "/usr/lib/postgresql/15/bin/";

using Connection = std::unique_ptr<PGconn, decltype(&PQfinish)>;
using Result = std::unique_ptr<PGresult, decltype(&PQclear)>;

// PQconnectdb hands back a connection object even when it fails, so the status is checked; the
// unique_ptr frees it with PQfinish on the throw as well.
Connection Connect(const std::string& url) {
    Connection conn(PQconnectdb(url.c_str()), &PQfinish);
    if (PQstatus(conn.get()) != CONNECTION_OK) {
        throw std::runtime_error("cannot connect to " + url + ": " + PQerrorMessage(conn.get()));
    }
    return conn;
}

Result Run(PGconn* conn, const std::string& sql) {
    Result result(PQexec(conn, sql.c_str()), &PQclear);
    const ExecStatusType status = PQresultStatus(result.get());
    // Any status but a completed command or a set of rows throws, with the statement first in the
    // message.
    if (status != PGRES_COMMAND_OK && status != PGRES_TUPLES_OK) {
        throw std::runtime_error(sql + ": " + PQerrorMessage(conn));
    }
    return result;
}

// "\x0a1b" -> "0A1B".
std::string ByteaAsHex(const char* text) {
    // Skips the leading backslash and x of PostgreSQL's hex output for bytea, then upper-cases the
    // digits in place.
    std::string hex = text + 2;
    for (char& c : hex) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
    return hex;
}

}  // namespace

PostgresServer::PostgresServer() {
    // initdb refuses to run as root: the cluster then belongs to nobody.
    if (::geteuid() == 0) {
        // When getpwnam finds no such user, the folder is left as it is and initdb run through
        // runuser decides the outcome.
        if (const passwd* nobody = ::getpwnam("nobody")) {
            ::chown(dir_.Path().c_str(), nobody->pw_uid, nobody->pw_gid);
        }
    }
    if (!RunAsOwner({std::string(kPostgresBin) + "initdb", "-D", dir_.File("data"), "-A", "trust",
                     "-U", "kx", "-N", "-E", "UTF8", "--locale=C"})) {
        // running_ stays false, so Running() reports the failure and Log() holds initdb's output.
        return;
    }
    running_ = Start();
}

PostgresServer::~PostgresServer() {
    if (running_) Stop();
}

bool PostgresServer::RunAsOwner(std::vector<std::string> args) {
    if (::geteuid() == 0) args.insert(args.begin(), {"/usr/sbin/runuser", "-u", "nobody", "--"});
    const pid_t pid = Spawn(args, "/dev/null", dir_.File("command.out"), dir_.File("command.err"));
    int status = 0;
    // True only when the child was spawned, reaped and exited normally with 0; a child ended by a
    // signal counts as a failure.
    return pid > 0 && ::waitpid(pid, &status, 0) == pid && WIFEXITED(status) &&
           WEXITSTATUS(status) == 0;
}

bool PostgresServer::Start() {
    // A port taken by another test's server in the meantime: another one.
    for (int attempt = 0; attempt < 5; ++attempt) {
        // The first start picks a port, and a restart keeps it so URLs taken before Stop still
        // work; only a failed try picks another, up to five tries.
        if (port_ == 0 || attempt > 0) port_ = FreeLocalPort();
        if (RunAsOwner({std::string(kPostgresBin) + "pg_ctl", "-D", dir_.File("data"), "-l",
                        dir_.File("server.log"), "-w", "-t", "60", "-o",
                        "-F -k " + dir_.Path().string() + " -p " + std::to_string(port_) +
                            " -c listen_addresses=127.0.0.1 -c max_connections=50",
                        "start"})) {
            running_ = true;
            return true;
        }
    }
    return false;
}

void PostgresServer::Stop() {
    // Immediate mode stops without a clean shutdown, so open client connections break; running_ is
    // cleared whatever pg_ctl returned.
    RunAsOwner({std::string(kPostgresBin) + "pg_ctl", "-D", dir_.File("data"), "-m", "immediate",
                "-w", "stop"});
    running_ = false;
}

std::string PostgresServer::Log() const {
    return ReadBytes(dir_.File("command.err")) + ReadBytes(dir_.File("command.out")) +
           (std::filesystem::exists(dir_.File("server.log")) ? ReadBytes(dir_.File("server.log"))
                                                             : "");
}

std::string PostgresServer::Url(const std::string& database) const {
    // The user kx is the one initdb made, and trust authentication needs no password.
    return "postgresql://kx@127.0.0.1:" + std::to_string(port_) + "/" + database;
}

std::string PostgresServer::NewDatabase() {
    // Numbers count up from 1 per server, so a fresh server's first database is kxtest1; it is
    // created through the postgres database.
    const std::string name = "kxtest" + std::to_string(++databases_);
    PostgresExecute(Url("postgres"), "CREATE DATABASE " + name);
    return Url(name);
}

PostgresServer& SharedPostgres() {
    // A function-local static: built on the first call, once, even with threads, and stopped at
    // program exit.
    static PostgresServer server;
    return server;
}

std::vector<std::vector<std::string>> PostgresRows(const std::string& url, const std::string& sql) {
    const Connection conn = Connect(url);
    const Result result = Run(conn.get(), sql);
    std::vector<std::vector<std::string>> rows;
    constexpr Oid kByteaOid = 17;
    constexpr Oid kFloat8Oid = 701;
    for (int r = 0; r < PQntuples(result.get()); ++r) {
        std::vector<std::string>& row = rows.emplace_back();
        for (int c = 0; c < PQnfields(result.get()); ++c) {
            const char* value = PQgetvalue(result.get(), r, c);
            // NULL is checked before the type, since libpq gives an empty string for a null value.
            if (PQgetisnull(result.get(), r, c)) {
                row.push_back("NULL");
            } else if (PQftype(result.get(), c) == kFloat8Oid) {
                row.push_back(DefaultNumberText(std::strtod(value, nullptr), "."));
            } else if (PQftype(result.get(), c) == kByteaOid) {
                row.push_back(ByteaAsHex(value));
            } else {
                row.emplace_back(value);
            }
        }
    }
    return rows;
}

void PostgresExecute(const std::string& url, const std::string& sql) {
    const Connection conn = Connect(url);
    Run(conn.get(), sql);
}

}  // namespace kx::test
