#include "sources/kiss_tcp_client.h"

#include <QByteArray>
#include <QString>
#include <cctype>

#include "sources/connection_state.h"

namespace kx {
namespace {

std::string ErrorReason(QAbstractSocket::SocketError error, const QTcpSocket& socket) {
    switch (error) {
        case QAbstractSocket::ConnectionRefusedError: return "connection refused";
        case QAbstractSocket::HostNotFoundError: return "host not found";
        case QAbstractSocket::SocketTimeoutError: return "timed out";
        case QAbstractSocket::NetworkError: return "network unreachable";
        default: break;
    }
    std::string text = socket.errorString().toStdString();
    if (!text.empty())
        text[0] = static_cast<char>(std::tolower(static_cast<unsigned char>(text[0])));
    return text;
}

}  // namespace

KissTcpClient::KissTcpClient(QObject* parent) : QObject(parent) {
    // Take a burst a bounded slice at a time, so the window's events run between slices;
    // the rest waits in the connection (TCP holds the server back), nothing is lost.
    socket_.setReadBufferSize(kReadSliceBytes);
    retryTimer_.setSingleShot(true);
    connect(&retryTimer_, &QTimer::timeout, this, &KissTcpClient::Attempt);
    connect(&socket_, &QTcpSocket::connected, this, &KissTcpClient::OnConnected);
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

void KissTcpClient::SetReportHandler(ReportHandler handler) {
    reportHandler_ = std::move(handler);
}

void KissTcpClient::SetReconnect(bool reconnect, ReconnectDelay delay) {
    reconnect_ = reconnect;
    delay_ = delay;
}

std::string KissTcpClient::ServerText() const {
    return host_ + ":" + std::to_string(port_);
}

void KissTcpClient::Connect() {
    connection_ = KissConnection(ServerText(), reconnect_, delay_);
    connection_.Start();
    Attempt();
}

void KissTcpClient::Attempt() {
    retryTimer_.stop();
    socket_.abort();
    connection_.Attempting();
    endState_.reset();
    if (host_.empty() || port_ < 1 || port_ > 65535) {
        // Trying again cannot help: the settings name no server.
        endState_ = kStateError;
        Report("cannot connect to " + ServerText() + ": conf.ini names no server (TCP_SERVER) " +
               "or no valid port (TCP_PORT)");
        emit StateChanged(kStateError);
        return;
    }
    socket_.connectToHost(QString::fromStdString(host_), static_cast<quint16>(port_));
}

void KissTcpClient::Close() {
    retryTimer_.stop();
    socket_.abort();
    connection_.Attempting();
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

void KissTcpClient::OnConnected() {
    Report(connection_.Connected());
}

void KissTcpClient::OnReadyRead() {
    const QByteArray bytes = socket_.readAll();
    // Frames are handled from a copy: a handler may close the client, which starts afresh.
    const std::vector<std::string> frames = connection_.Received(
        std::string_view(bytes.constData(), static_cast<std::size_t>(bytes.size())));
    for (const std::string& frame : frames) {
        if (frameHandler_) frameHandler_(frame);
    }
}

void KissTcpClient::OnError(QAbstractSocket::SocketError error) {
    // Frames that arrived together with the close are still handled.
    if (socket_.bytesAvailable() > 0) OnReadyRead();
    if (error == QAbstractSocket::RemoteHostClosedError) {
        // The socket is closed once the server has closed it; the text says who did.
        Stop(kStateClosed, KissConnection::End::ClosedByServer);
        return;
    }
    Stop(kStateError,
         connection_.IsConnected() ? KissConnection::End::Lost : KissConnection::End::CannotConnect,
         ErrorReason(error, socket_));
}

void KissTcpClient::Stop(int code, KissConnection::End how, const std::string& reason) {
    endState_ = code;
    socket_.abort();
    const KissConnection::Ending ending = connection_.Ended(how, reason);
    if (ending.retryAfter) retryTimer_.start(*ending.retryAfter);
    Report(ending.text);
    emit StateChanged(code);
}

void KissTcpClient::Report(const std::string& text) {
    if (reportHandler_) reportHandler_(text);
}

}  // namespace kx
