/*
 * Cuts a KISS log into its data frames and replays them to TCP clients on localhost. ReplayFrames
 * runs the log through the same deframer as a received stream, drops timestamp frames and wraps
 * each remaining piece in FENDs again. KissReplayServer holds that list and, for each accepted
 * socket, starts a timer of its own that writes one frame per tick. Each connection keeps its own
 * position, so a client that connects late still starts at the first frame.
 */
#include "app/kiss_replay_server.h"

#include <QTcpSocket>
#include <QTimer>
#include <cerrno>
#include <cstring>
#include <memory>

#include "sources/kiss.h"
#include "sources/kiss_log_reader.h"
#include "sources/kiss_stream_deframer.h"

namespace kx {

std::vector<std::string> ReplayFrames(std::string_view kissLog) {
    // A log is cut into frames by the same rule as a received stream.
    KissStreamDeframer deframer;
    std::vector<std::string> frames;
    for (std::string& piece : deframer.Feed(kissLog)) {
        // The command byte is checked after unescaping, but the frame kept is the piece as stored,
        // still escaped.
        if (UnescapeKiss(piece).front() == kTimestampCommand) continue;
        frames.push_back(kFend + piece + kFend);
    }
    return frames;
}

KissReplayServer::KissReplayServer(std::vector<std::string> frames,
                                   std::chrono::milliseconds interval, bool loop, QObject* parent)
    : QObject(parent), frames_(std::move(frames)), interval_(interval), loop_(loop) {
    connect(&server_, &QTcpServer::newConnection, this, &KissReplayServer::OnNewConnection);
}

bool KissReplayServer::Listen(quint16 port) {
    return server_.listen(QHostAddress::LocalHost, port);
}

std::string KissReplayServer::ErrorText() const {
    switch (server_.serverError()) {
        // These errors are mapped to strerror so the reason reads as the system's wording.
        case QAbstractSocket::AddressInUseError: return std::strerror(EADDRINUSE);
        case QAbstractSocket::SocketAccessError: return std::strerror(EACCES);
        case QAbstractSocket::SocketAddressNotAvailableError: return std::strerror(EADDRNOTAVAIL);
        default: return server_.errorString().toStdString();
    }
}

void KissReplayServer::OnNewConnection() {
    while (QTcpSocket* socket = server_.nextPendingConnection()) {
        // The socket is deleted after it disconnects; its timer, a child of the socket, goes with
        // it.
        connect(socket, &QTcpSocket::disconnected, socket, &QObject::deleteLater);
        auto* timer = new QTimer(socket);
        timer->setTimerType(Qt::PreciseTimer);
        timer->setInterval(interval_);
        // Each connection's own position, shared by the lambda's copies.
        auto next = std::make_shared<std::size_t>(0);
        connect(timer, &QTimer::timeout, socket, [this, socket, timer, next] {
            if (frames_.empty()) return;
            const std::string& frame = frames_[*next];
            socket->write(frame.data(), static_cast<qint64>(frame.size()));
            // With three frames, writing index 2 makes next 3, which is not below the size, so the
            // last frame is out.
            if (++*next < frames_.size()) return;
            if (loop_) {
                *next = 0;
                return;
            }
            timer->stop();
            socket->disconnectFromHost();  // once the frames written have gone out
        });
        timer->start();
    }
}

}  // namespace kx
