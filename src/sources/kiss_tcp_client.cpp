#include "sources/kiss_tcp_client.h"

#include <QByteArray>
#include <QString>

#include "sources/connection_state.h"

namespace kx {

KissTcpClient::KissTcpClient(QObject* parent) : QObject(parent) {
    // Take a burst a bounded slice at a time, so the window's events run between slices;
    // the rest waits in the connection (TCP holds the server back), nothing is lost.
    socket_.setReadBufferSize(kReadSliceBytes);
    connect(&socket_, &QTcpSocket::readyRead, this, &KissTcpClient::OnReadyRead);
    connect(&socket_, &QTcpSocket::errorOccurred, this, &KissTcpClient::OnError);
    connect(&socket_, &QTcpSocket::stateChanged, this, [this] { emit StateChanged(State()); });
}

KissTcpClient::~KissTcpClient() {
    // The socket aborts when destroyed; its signals must not reach a half-destroyed client.
    socket_.disconnect(this);
}

void KissTcpClient::SetServer(std::string host, int port) {
    host_ = std::move(host);
    port_ = port;
}

void KissTcpClient::SetFrameHandler(FrameHandler handler) {
    frameHandler_ = std::move(handler);
}

void KissTcpClient::Connect() {
    socket_.abort();
    deframer_.Reset();
    endState_.reset();
    if (host_.empty() || port_ < 1 || port_ > 65535) {
        Stop(kStateError);
        return;
    }
    socket_.connectToHost(QString::fromStdString(host_), static_cast<quint16>(port_));
}

void KissTcpClient::Close() {
    socket_.abort();
    deframer_.Reset();
    endState_.reset();
    emit StateChanged(State());
}

int KissTcpClient::State() const {
    if (endState_) return *endState_;
    switch (socket_.state()) {
        case QAbstractSocket::UnconnectedState: return kStateClosed;
        case QAbstractSocket::HostLookupState: return kStateResolvingHost;
        case QAbstractSocket::ConnectingState: return kStateConnecting;
        case QAbstractSocket::ConnectedState: return kStateConnected;
        case QAbstractSocket::BoundState: return kStateOpen;
        case QAbstractSocket::ListeningState: return kStateListening;
        case QAbstractSocket::ClosingState: return kStatePeerClosing;
    }
    return kStateError;
}

void KissTcpClient::OnReadyRead() {
    const QByteArray bytes = socket_.readAll();
    // Frames are handled from a copy: a handler may close the client, which resets the
    // deframer.
    const std::vector<std::string> frames =
        deframer_.Feed(std::string_view(bytes.constData(), static_cast<std::size_t>(bytes.size())));
    for (const std::string& frame : frames) {
        if (frameHandler_) frameHandler_(frame);
    }
}

void KissTcpClient::OnError(QAbstractSocket::SocketError error) {
    // Frames that arrived together with the close are still handled.
    if (socket_.bytesAvailable() > 0) OnReadyRead();
    Stop(error == QAbstractSocket::RemoteHostClosedError ? kStatePeerClosing : kStateError);
}

void KissTcpClient::Stop(int code) {
    endState_ = code;
    socket_.abort();
    emit StateChanged(code);
}

}  // namespace kx
