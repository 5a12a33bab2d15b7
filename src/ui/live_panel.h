#pragma once
// The live client on the main window: the "TCP client" check box, the connection lamp and
// the state label that the connection timer refreshes, and the handling of each received frame.

#include <QObject>
#include <QString>
#include <memory>
#include <optional>
#include <vector>

#include "sources/kiss_tcp_client.h"
#include "sources/live_frame_handler.h"
#include "sources/reconnect_delay.h"
#include "ui/network_settings.h"

class QCheckBox;
class QFrame;
class QLabel;
class QTimer;

namespace kx {

class Form1;
class SidsSink;
struct ReceivedFrame;

// The controls of the main window that show and switch the connection.
struct LiveControls {
    QCheckBox* clientBox;  // "TCP client"
    QFrame* lamp;          // its colour follows the state
    QLabel* stateText;     // "Connected", "Closed", ...
    QTimer* refreshTimer;  // refreshes lamp and state text
};

class LivePanel : public QObject {
    Q_OBJECT

public:
    // Wires the client box and the refresh timer; the day's logs go to the live log folder of
    // `form`'s settings.
    LivePanel(Form1& form, const LiveControls& controls);
    ~LivePanel() override;

    // Toggle client: ticked connects to the configured server, keeps the refresh timer running
    // and clears the session log; cleared closes the connection, shows the state and stops the
    // timer.
    void OnClientBoxToggled(bool ticked);

    // Refresh state display, on every tick of the refresh timer. A connection that ended and
    // is not tried again unticks the box.
    void RefreshStateDisplay();

    // One received frame: decoded, shown and logged; with the store full the status line
    // says that it went to the log only. While a load runs it is logged and held.
    void HandleFrame(std::string_view frame);
    // After a load: the frames held during it, decoded and shown in the order they came.
    void ApplyHeldFrames();

    // With a forward URL in the settings, each frame that came in while the client runs (with
    // its reception time; telemetry and relayed messages) is queued for the SiDS server, and
    // sent from the forwarder's own thread.
    void Forward(const ReceivedFrame& frame);
    // The window closes: what is queued gets at most SidsForwarder::kStopTime, then what
    // became of the frames goes to standard error.
    void EndForwarding();

    KissTcpClient& client() { return client_; }
    LiveLogSettings& logSettings() { return log_; }
    // The waits between reconnection attempts (TCP_RECONNECT=YES), from the next ticking on.
    void SetReconnectDelay(const ReconnectDelay& delay) { reconnectDelay_ = delay; }

private:
    // The text of the client's state; sets the lamp's colour on the way.
    QString StateTextShown();
    // A new alarm and a full store in the status line, after a frame was decoded.
    void ShowOutcome(const LiveFrameOutcome& outcome);
    // Ticked: a forwarder for the SiDS server of the settings, if they name one.
    void StartForwarding();
    // Unticked or lost: the forwarder sends what is queued for a few more seconds without
    // holding up the window; once it has ended the status line says what became of the frames.
    void StopForwarding();
    // The forwarders' reports in the status line; for each that has ended, its frames.
    void ShowForwardReports();

    Form1& form_;
    LiveControls controls_;
    KissTcpClient client_;
    LiveLogSettings log_;
    ReconnectDelay reconnectDelay_;
    std::vector<HeldLiveFrame> held_;  // received while a load runs
    std::optional<ForwardSettings> forwardSettings_;
    std::unique_ptr<SidsSink> forward_;                 // while the client runs
    std::vector<std::unique_ptr<SidsSink>> finishing_;  // sending what is left, for a few seconds
    QTimer* forwardTimer_;                              // shows the forwarders' reports
};

}  // namespace kx
