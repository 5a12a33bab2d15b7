#pragma once
// The live client's TCP socket: connects to a KISS server, cuts the received stream into
// frames and hands each one on; reports the connection state as the codes of
// connection_state.h. It never reconnects by itself.

#include <QAbstractSocket>
#include <QObject>
#include <QTcpSocket>
#include <functional>
#include <optional>
#include <string>
#include <string_view>

#include "sources/kiss_stream_deframer.h"

namespace kx {

class KissTcpClient : public QObject {
    Q_OBJECT

public:
    // Called with each complete frame, as received between two FENDs.
    using FrameHandler = std::function<void(std::string_view frame)>;

    // The most bytes handled in one turn of the event loop: about 150 telemetry frames.
    static constexpr qint64 kReadSliceBytes = 16 * 1024;

    explicit KissTcpClient(QObject* parent = nullptr);
    ~KissTcpClient() override;

    void SetServer(std::string host, int port);
    void SetFrameHandler(FrameHandler handler);

    // Starts one connection attempt and returns at once; its progress shows in State(). An
    // empty host or a port outside 1 to 65535 gives kStateError at once.
    void Connect();

    // Ends the connection; State() reads kStateClosed right afterwards.
    void Close();

    // 0 closed, 4 resolving host, 6 connecting, 7 connected, 8 the server closed the connection,
    // 9 error. 8 and 9 hold until Close() or the next Connect().
    int State() const;

signals:
    // State() may have changed.
    void StateChanged(int code);

private:
    void OnReadyRead();
    void OnError(QAbstractSocket::SocketError error);
    void Stop(int code);

    QTcpSocket socket_;
    KissStreamDeframer deframer_;
    FrameHandler frameHandler_;
    std::string host_;
    int port_ = 0;
    std::optional<int> endState_;  // how the last attempt ended, kept until Close/Connect
};

}  // namespace kx
