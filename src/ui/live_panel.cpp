#include "ui/live_panel.h"

#include <QCheckBox>
#include <QFrame>
#include <QLabel>
#include <QSignalBlocker>
#include <QTimer>
#include <utility>

#include "archive/sids_sink.h"
#include "config/folders.h"
#include "decode/telemetry_decoder.h"
#include "sources/connection_state.h"
#include "ui/alarm_panel.h"
#include "ui/form1.h"
#include "ui/form1_events.h"

namespace kx {

LivePanel::LivePanel(Form1& form, const LiveControls& controls)
    : QObject(&form),
      form_(form),
      controls_(controls),
      forwardSettings_(ForwardSettingsOf(form.config())),
      forwardTimer_(new QTimer(this)) {
    log_.folder = form.config().LiveLogFolder;
    forwardTimer_->setInterval(250);
    connect(forwardTimer_, &QTimer::timeout, this, &LivePanel::ShowForwardReports);
    client_.SetFrameHandler([this](std::string_view frame) { HandleFrame(frame); });
    client_.SetReportHandler([this](const std::string& text) {
        if (!form_.isEnding()) form_.ShowStatus(text);
    });
    connect(controls_.clientBox, &QCheckBox::toggled, this, &LivePanel::OnClientBoxToggled);
    connect(controls_.refreshTimer, &QTimer::timeout, this, &LivePanel::RefreshStateDisplay);
}

LivePanel::~LivePanel() {
    EndForwarding();  // (done already when the window closed)
}

void LivePanel::HandleFrame(std::string_view frame) {
    if (form_.isEnding()) return;
    // The per-user folder is made on first use; a failed append then says why.
    CreateFolder(log_.folder);
    if (form_.LoadRunning()) {
        // Logged now, decoded after the load's records, in the order the frames came.
        held_.push_back(HoldLiveFrame(form_.events(), log_, frame));
        return;
    }
    auto& port = static_cast<FormEvents&>(form_.events());
    port.BeginLiveFrame();
    ShowOutcome(HandleLiveFrame(form_.router(), log_, frame));
}

void LivePanel::ApplyHeldFrames() {
    auto& port = static_cast<FormEvents&>(form_.events());
    for (const HeldLiveFrame& held : std::exchange(held_, {})) {
        port.BeginLiveFrame();
        ShowOutcome(ApplyHeldLiveFrame(form_.router(), held));
    }
}

void LivePanel::ShowOutcome(const LiveFrameOutcome& outcome) {
    // A new alarm stays in view beside the append's report.
    if (const std::string alarms = form_.alarmPanel().TakeNewAlarms(); !alarms.empty()) {
        form_.SetStatus(QStringLiteral("Alarm: ") + QString::fromLatin1(alarms.c_str()) +
                        QStringLiteral("; ") + form_.statusText());
    }
    if (outcome.telemetry && !outcome.recordAdded) {
        // The append's report would hide that the frame is not shown: both stay in view
        // until the next load.
        form_.SetStatus(QString::fromStdString(RecordStoreFullText()) +
                        QStringLiteral(", frames go to the log only; ") + form_.statusText());
    }
}

void LivePanel::Forward(const ReceivedFrame& frame) {
    if (forward_) forward_->WriteReceivedFrame(frame);
}

void LivePanel::StartForwarding() {
    if (!forwardSettings_ || forward_) return;
    forward_ = std::make_unique<SidsSink>(forwardSettings_->url, forwardSettings_->station,
                                          SidsForwarder::Mode::Live);
    forwardTimer_->start();
}

void LivePanel::StopForwarding() {
    if (!forward_) return;
    forward_->Forwarder().BeginFinish(SidsForwarder::Clock::now() + SidsForwarder::kStopTime);
    finishing_.push_back(std::move(forward_));
}

void LivePanel::ShowForwardReports() {
    const auto show = [this](const std::string& text) {
        if (!form_.isEnding()) form_.ShowStatus(text);
    };
    if (forward_) {
        for (const std::string& message : forward_->Forwarder().TakeMessages()) show(message);
    }
    for (auto sink = finishing_.begin(); sink != finishing_.end();) {
        SidsForwarder& forwarder = (*sink)->Forwarder();
        for (const std::string& message : forwarder.TakeMessages()) show(message);
        if (!forwarder.Done()) {
            ++sink;
            continue;
        }
        FinishForward(**sink, show);
        sink = finishing_.erase(sink);
    }
    if (!forward_ && finishing_.empty()) forwardTimer_->stop();
}

void LivePanel::EndForwarding() {
    StopForwarding();
    for (auto& sink : finishing_) {
        FinishForward(
            *sink, [](const std::string& line) { qWarning("%s", line.c_str()); },
            SidsForwarder::Clock::now() + SidsForwarder::kStopTime);
    }
    finishing_.clear();
    forwardTimer_->stop();
}

void LivePanel::OnClientBoxToggled(bool ticked) {
    if (ticked) {
        StartForwarding();
        client_.SetServer(form_.config().TcpServer, form_.config().TcpPort);
        client_.SetReconnect(form_.config().TcpReconnect, reconnectDelay_);
        client_.Connect();
        controls_.refreshTimer->start();
        ClearSessionLog(form_.session(), form_.events());
        return;
    }
    client_.Close();
    StopForwarding();
    // The status line's "connected to …" or the last frame's report would stay as if the
    // client still ran.
    form_.SetStatus(QStringLiteral("TCP client off: disconnected from ") +
                        QString::fromStdString(client_.ServerText()),
                    StatusKind::Routine);
    controls_.stateText->setText(StateTextShown());
    controls_.refreshTimer->stop();
}

void LivePanel::RefreshStateDisplay() {
    controls_.stateText->setText(StateTextShown());
    // A connection that ended (the server lost it, refused it or was never reached) and is not
    // tried again leaves the box unticked, as the state shows; the message that said why stays.
    const int code = client_.State();
    if (controls_.clientBox->isChecked() && (code == kStateClosed || code == kStateError) &&
        !client_.RetryPending()) {
        const QSignalBlocker quiet(controls_.clientBox);
        controls_.clientBox->setChecked(false);
        controls_.refreshTimer->stop();
        StopForwarding();
    }
}

QString LivePanel::StateTextShown() {
    const int code = client_.State();
    if (const auto lamp = StateLampColour(code)) {
        QPalette palette = controls_.lamp->palette();
        palette.setColor(QPalette::Window, QColor(lamp->red, lamp->green, lamp->blue));
        controls_.lamp->setPalette(palette);
    }
    // The server stays named while frames arrive, whatever the status line reports.
    const std::string server = code == kStateConnected ? " to " + client_.ServerText() : "";
    return QString::fromStdString(StateText(code) + server);
}

}  // namespace kx
