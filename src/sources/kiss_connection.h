#pragma once
// What a KISS-over-TCP client does with its connection, whatever socket layer carries it (Qt's
// socket in the window, poll() in kestralix-decode --live): each connection's bytes are cut
// into frames, what happens to the connection is put in words, and with reconnecting on, a
// failed attempt or an ended connection is tried again after a growing wait.

#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "sources/kiss_fend_splitter.h"
#include "sources/reconnect_delay.h"

namespace kx {

class KissConnection {
public:
    // How an attempt or a connection ended.
    enum class End { CannotConnect, ClosedByServer, Lost };

    struct Ending {
        // For the user: "cannot connect to host:port: reason", "the server host:port closed
        // the connection", "lost the connection to host:port: reason"; when another attempt
        // follows, "; trying again in N s" after it.
        std::string text;
        std::optional<ReconnectDelay::Duration> retryAfter;  // set when reconnecting
    };

    explicit KissConnection(std::string server = {}, bool reconnect = false,
                            ReconnectDelay delay = ReconnectDelay())
        : server_(std::move(server)), reconnect_(reconnect), delay_(delay) {}

    // A first attempt, as the user asked for it: the waits start from the shortest.
    void Start() { delay_.Reset(); }

    // An attempt begins: a frame left unfinished by an earlier connection is forgotten.
    void Attempting() {
        splitter_.Reset();
        connected_ = false;
    }

    // The attempt got through; returns "connected to host:port".
    std::string Connected() {
        connected_ = true;
        delay_.Reset();
        return "connected to " + server_;
    }
    bool IsConnected() const { return connected_; }

    // The frames that `bytes`, received next, complete, as received between two FENDs (still
    // escaped, command byte first), in order.
    std::vector<std::string> Received(std::string_view bytes) { return splitter_.Split(bytes); }

    // The attempt or connection ended `how`; `reason` in the system's words (not used for a
    // server that closed the connection).
    Ending Ended(End how, const std::string& reason = {});

private:
    std::string server_;
    bool reconnect_;
    ReconnectDelay delay_;
    KissFendSplitter splitter_{kKissStreamRules};
    bool connected_ = false;
};

}  // namespace kx
