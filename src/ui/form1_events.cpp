/*
 * Relays decoding and loading events to the main window. Session log appends and decoded records
 * only start a single-shot timer, so one Flush shows them together; a decoded live frame flushes
 * at once. BeginLiveFrame comes before each live frame: it notes whether the view shows the newest
 * record and the record count, which OnLiveFrameDecoded compares and then clears.
 */
#include "ui/form1_events.h"

#include <QApplication>
#include <QTimer>

#include "decode/telemetry_decoder.h"
#include "ui/form1.h"
#include "ui/live_panel.h"

namespace kx {

FormEvents::FormEvents(Form1& form) : form_(form), refreshTimer_(new QTimer(&form)) {
    refreshTimer_->setSingleShot(true);
    refreshTimer_->setInterval(kRefreshMilliseconds);
    QObject::connect(refreshTimer_, &QTimer::timeout, &form, [this] { Flush(); });
}

void FormEvents::ScheduleFlush() {
    // Starting only when idle keeps later events from pushing the flush back, so it comes one
    // interval after the first event.
    if (!refreshTimer_->isActive()) refreshTimer_->start();
}

void FormEvents::Flush() {
    // Stopping drops a pending timeout, so a direct call is not followed by another refresh.
    refreshTimer_->stop();
    form_.ShowNewSessionLog();
    form_.SyncScrollControl();
}

void FormEvents::OnSessionLogAppended(std::string_view /*text*/) {
    ScheduleFlush();  // the view takes the new lines from the session once per refresh
}

void FormEvents::OnSessionLogCleared() {
    form_.ClearSessionLogView();
}

void FormEvents::OnFrameReceived(const ReceivedFrame& frame) {
    form_.livePanel().Forward(frame);  // only live frames reach the window's own router
}

void FormEvents::OnRecordDecoded(const ReceivedFrame& /*frame*/, int recordCount) {
    form_.SetScrollMaximum(recordCount, Form1::ControlUpdate::Deferred);
    ScheduleFlush();
}

void FormEvents::OnStoreFull() {
    OnStatus(RecordStoreFullText());
}

void FormEvents::OnLoadProgressShown() {
    form_.ShowLoadProgress();
}

void FormEvents::OnLoadSteps(int steps) {
    form_.SetLoadSteps(steps);
}

void FormEvents::OnLoadStep(int step) {
    form_.SetLoadStep(step);
}

void FormEvents::OnLoadBusy(bool busy) {
    // Qt's override cursors stack: without this guard, a repeated busy report would need as many
    // restores.
    if (busy == busy_) return;
    busy_ = busy;
    if (busy) {
        QApplication::setOverrideCursor(Qt::WaitCursor);
    } else {
        QApplication::restoreOverrideCursor();
    }
}

void FormEvents::OnStatus(const std::string& text) {
    form_.ShowStatus(text);
}

void FormEvents::OnMessageListed() {
    form_.ShowDigipeaterLists();
}

void FormEvents::BeginLiveFrame() {
    liveFollowsNewest_ = form_.ShowsNewestRecord();
    liveRecordsBefore_ = form_.session().Store.RecordCount();
}

void FormEvents::OnLiveFrameDecoded() {
    Flush();
    const int records = form_.session().Store.RecordCount();
    // With no BeginLiveFrame the frame counts as added and the view does not follow; otherwise 10
    // records before and 11 after give added true.
    const bool added = !liveRecordsBefore_ || records > *liveRecordsBefore_;
    const bool follow = liveRecordsBefore_ && liveFollowsNewest_;
    liveRecordsBefore_.reset();
    form_.ShowLiveFrame(follow, added);
}

}  // namespace kx
