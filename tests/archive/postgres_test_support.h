#pragma once
// A real PostgreSQL server for the tests: a throwaway cluster made with initdb in a temporary
// folder (as the unprivileged user nobody when the tests run as root, as CI does), listening
// on 127.0.0.1 at a free port and on a socket in that folder, stopped and removed when the
// object goes. A server that cannot start fails the test that asked for it, with its log.

#include <string>
#include <vector>

#include "test_support.h"

namespace kx::test {

class PostgresServer {
public:
    PostgresServer();
    ~PostgresServer();
    PostgresServer(const PostgresServer&) = delete;
    PostgresServer& operator=(const PostgresServer&) = delete;

    // Whether the server runs; otherwise Log() says why not.
    bool Running() const { return running_; }
    std::string Log() const;

    // Stops the server at once, as a crash or a pulled cable would (open connections break),
    // and starts it again.
    void Stop();
    bool Start();

    int Port() const { return port_; }
    std::string SocketFolder() const { return dir_.Path().string(); }
    // postgresql://kx@127.0.0.1:PORT/DATABASE
    std::string Url(const std::string& database) const;
    // A new, empty database; its URL.
    std::string NewDatabase();

private:
    // Runs a PostgreSQL program as the cluster's owner; whether it exited with 0.
    bool RunAsOwner(std::vector<std::string> args);

    TempDir dir_;
    int port_ = 0;
    bool running_ = false;
    int databases_ = 0;
};

// The server the tests of one process share, started on first use.
PostgresServer& SharedPostgres();

// Every row of `sql` on the database at `url`, each column as SqliteRows gives it ("NULL",
// a double precision through DefaultNumberText, a bytea as upper-case hex, else the text).
// Throws on failure.
std::vector<std::vector<std::string>> PostgresRows(const std::string& url, const std::string& sql);

// Runs statements on the database at `url`; throws on failure.
void PostgresExecute(const std::string& url, const std::string& sql);

}  // namespace kx::test
