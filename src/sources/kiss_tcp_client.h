#pragma once
// The window's live client: Qt's TCP socket carrying a KissConnection (the core it shares with
// kestralix-decode --live), which cuts the received stream into frames and words what happens;
// reports the connection state as the codes of connection_state.h. When reconnecting is on it
// tries again by itself after a failed attempt or a lost connection, waiting longer each time.

#include <QAbstractSocket>
#include <QObject>
#include <QTcpSocket>
#include <QTimer>
#include <functional>
#include <optional>
#include <string>
#include <string_view>

#include "sources/kiss_connection.h"
#include "sources/reconnect_delay.h"

namespace kx {

class KissTcpClient : public QObject {
    Q_OBJECT

public:
    // Called with each complete frame, as received between two FENDs.
    using FrameHandler = std::function<void(std::string_view frame)>;
    // Called with what happened to the connection, for the user ("cannot connect to
    // 127.0.0.1:8001: connection refused").
    using ReportHandler = std::function<void(const std::string& text)>;

    // The most bytes handled in one turn of the event loop: about 150 telemetry frames.
    static constexpr qint64 kReadSliceBytes = 16 * 1024;

    explicit KissTcpClient(QObject* parent = nullptr);
    ~KissTcpClient() override;

    void SetServer(std::string host, int port);
    void SetFrameHandler(FrameHandler handler);
    void SetReportHandler(ReportHandler handler);

    // Whether the client tries again by itself, and how long it waits (tests shorten it).
    void SetReconnect(bool reconnect, ReconnectDelay delay = ReconnectDelay());
    // Whether an attempt is waiting for its turn.
    bool RetryPending() const { return retryTimer_.isActive(); }

    // Starts one connection attempt and returns at once; its progress shows in State(). An
    // empty host or a port outside 1 to 65535 gives kStateError at once.
    void Connect();

    // Ends the connection and any pending retry; State() reads kStateClosed right afterwards.
    void Close();

    // 0 closed (also once the server has closed the connection), 4 resolving host,
    // 6 connecting, 7 connected, 9 error until Close() or the next attempt.
    int State() const;

    // "host:port" of the server.
    std::string ServerText() const;

signals:
    // State() may have changed.
    void StateChanged(int code);

private:
    void Attempt();
    void OnConnected();
    void OnReadyRead();
    void OnError(QAbstractSocket::SocketError error);
    // Ends the attempt with `code`, reports how and, when reconnecting, schedules the next.
    void Stop(int code, KissConnection::End how, const std::string& reason = {});
    void Report(const std::string& text);

    QTcpSocket socket_;
    QTimer retryTimer_;
    KissConnection connection_;
    FrameHandler frameHandler_;
    ReportHandler reportHandler_;
    std::string host_;
    int port_ = 0;
    bool reconnect_ = false;
    ReconnectDelay delay_;
    std::optional<int> endState_;  // how the last attempt ended, kept until Close/Connect
};

}  // namespace kx
