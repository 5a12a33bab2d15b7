#pragma once
// kestralix-kiss-server: plays the data frames of KISS logs to TCP clients, one frame per
// interval, so that the live client can be tried and tested without a radio.

#include <QObject>
#include <QString>
#include <QTcpServer>
#include <chrono>
#include <string>
#include <string_view>
#include <vector>

namespace kx {

// The data frames of a .kss log in file order, each framed FEND, its bytes as stored (still
// escaped, command byte included), FEND. Timestamp frames are left out.
std::vector<std::string> ReplayFrames(std::string_view kissLog);

// Every client that connects gets all frames from the first, one per interval; with `loop`
// it starts again after the last, otherwise the server closes that connection.
class KissReplayServer : public QObject {
    Q_OBJECT

public:
    KissReplayServer(std::vector<std::string> frames, std::chrono::milliseconds interval, bool loop,
                     QObject* parent = nullptr);

    // Listens on 127.0.0.1; port 0 takes any free port. False with ErrorText() on failure.
    bool Listen(quint16 port);
    quint16 Port() const { return server_.serverPort(); }
    // The system's reason, worded as in kestralix-decode's messages ("Address already in use").
    std::string ErrorText() const;

private:
    void OnNewConnection();

    QTcpServer server_;
    std::vector<std::string> frames_;
    std::chrono::milliseconds interval_;
    bool loop_;
};

}  // namespace kx
