#pragma once
// The live client on the main window: the "TCP client" check box, the connection lamp and
// label that Timer1 refreshes, and the handling of each received frame.

#include <QObject>
#include <QString>

#include "sources/kiss_tcp_client.h"
#include "sources/live_frame_handler.h"
#include "sources/reconnect_delay.h"

namespace kx {

class Form1;

class LivePanel : public QObject {
    Q_OBJECT

public:
    // Wires Check5 and Timer1 of `form`; the day's logs go to its live log folder.
    explicit LivePanel(Form1& form);

    // Toggle client: ticked connects to the configured server, keeps Timer1 running and
    // clears the session log; cleared closes the connection, shows the state and stops Timer1.
    void OnCheck5Toggled(bool ticked);

    // Refresh state display, on every tick of Timer1.
    void OnTimer1Tick();

    // One received frame: decoded, shown and logged; with the store full the status line
    // says that it went to the log only.
    void HandleFrame(std::string_view frame);

    KissTcpClient& client() { return client_; }
    LiveLogSettings& logSettings() { return log_; }
    // The waits between reconnection attempts (TCP_RECONNECT=YES), from the next ticking on.
    void SetReconnectDelay(const ReconnectDelay& delay) { reconnectDelay_ = delay; }

private:
    // The text of the client's state; sets the lamp's colour on the way.
    QString StateTextShown();

    Form1& form_;
    KissTcpClient client_;
    LiveLogSettings log_;
    ReconnectDelay reconnectDelay_;
};

}  // namespace kx
