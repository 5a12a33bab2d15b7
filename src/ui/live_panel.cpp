#include "ui/live_panel.h"

#include <QCheckBox>
#include <QLabel>
#include <QLineEdit>
#include <QTimer>

#include "config/folders.h"
#include "decode/telemetry_decoder.h"
#include "sources/connection_state.h"
#include "ui/form1.h"
#include "ui/form1_events.h"

namespace kx {

LivePanel::LivePanel(Form1& form) : QObject(&form), form_(form) {
    log_.folder = form.config().LiveLogFolder;
    client_.SetFrameHandler([this](std::string_view frame) { HandleFrame(frame); });
    client_.SetReportHandler([this](const std::string& text) {
        if (!form_.isEnding()) form_.ShowStatus(text);
    });
    connect(form.Check5, &QCheckBox::toggled, this, &LivePanel::OnCheck5Toggled);
    connect(form.Timer1, &QTimer::timeout, this, &LivePanel::OnTimer1Tick);
}

void LivePanel::HandleFrame(std::string_view frame) {
    if (form_.isEnding()) return;
    // The per-user folder is made on first use; a failed append then says why.
    CreateFolder(log_.folder);
    auto& port = static_cast<FormEvents&>(form_.events());
    port.BeginLiveFrame();
    const LiveFrameOutcome outcome = HandleLiveFrame(form_.router(), log_, frame);
    if (outcome.telemetry && !outcome.recordAdded) {
        // The append's report would hide that the frame is not shown: both stay in view
        // until the next load.
        form_.Text4->setText(QString::fromStdString(RecordStoreFullText()) +
                             QStringLiteral(", frames go to the log only; ") + form_.Text4->text());
    }
}

void LivePanel::OnCheck5Toggled(bool ticked) {
    if (ticked) {
        client_.SetServer(form_.RemoteHost.toLatin1().toStdString(), form_.RemotePort);
        client_.SetReconnect(form_.TcpReconnect, reconnectDelay_);
        client_.Connect();
        form_.Timer1->start();
        ClearSessionLog(form_.session(), form_.events());
        return;
    }
    client_.Close();
    form_.Label2->setText(StateTextShown());
    form_.Timer1->stop();
}

void LivePanel::OnTimer1Tick() {
    form_.Label2->setText(StateTextShown());
}

QString LivePanel::StateTextShown() {
    const int code = client_.State();
    if (const auto lamp = StateLampColour(code)) {
        form_.SetLampColour(QColor(lamp->red, lamp->green, lamp->blue));
    }
    return QString::fromStdString(StateText(code));
}

}  // namespace kx
