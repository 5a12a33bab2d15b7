#include "ui/form1_events.h"

#include <QApplication>
#include <QTimer>

#include "decode/telemetry_decoder.h"
#include "ui/form1.h"

namespace kx {

FormEvents::FormEvents(Form1& form) : form_(form), refreshTimer_(new QTimer(&form)) {
    refreshTimer_->setSingleShot(true);
    refreshTimer_->setInterval(kRefreshMilliseconds);
    QObject::connect(refreshTimer_, &QTimer::timeout, &form, [this] { Flush(); });
}

void FormEvents::ScheduleFlush() {
    if (!refreshTimer_->isActive()) refreshTimer_->start();
}

void FormEvents::Flush() {
    refreshTimer_->stop();
    if (form_.isEnding()) return;
    form_.ShowNewSessionLog();
    form_.SyncScrollControl();
}

void FormEvents::OnSessionLogAppended(std::string_view /*text*/) {
    ScheduleFlush();  // the view takes the new lines from the session once per refresh
}

void FormEvents::OnSessionLogCleared() {
    if (form_.isEnding()) return;
    form_.ClearSessionLogView();
}

void FormEvents::OnRecordDecoded(const ReceivedFrame& /*frame*/, int recordCount) {
    if (form_.isEnding()) return;
    form_.SetScrollMaximum(recordCount, Form1::ControlUpdate::Deferred);
    ScheduleFlush();
}

void FormEvents::OnStoreFull() {
    OnStatus(RecordStoreFullText());
}

void FormEvents::OnLoadProgressShown() {
    if (form_.isEnding()) return;
    form_.ShowLoadProgress();
}

void FormEvents::OnLoadSteps(int steps) {
    if (form_.isEnding()) return;
    form_.SetLoadSteps(steps);
}

void FormEvents::OnLoadStep(int value) {
    // The bar repaints itself at once on every visible change: it is moved only when the
    // window gets to show it, at the next yield.
    pendingProgress_ = value;
}

void FormEvents::ShowPendingProgress() {
    if (!pendingProgress_) return;
    form_.SetLoadStep(*pendingProgress_);
    pendingProgress_.reset();
}

void FormEvents::OnLoadBusy(bool busy) {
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

void FormEvents::BeginLoad() {
    sinceYield_.start();
    yieldAfter_ = kFirstYieldMilliseconds;
}

void FormEvents::OnYield() {
    if (form_.isEnding()) return;
    if (sinceYield_.isValid() && sinceYield_.elapsed() < yieldAfter_) return;
    ShowPendingProgress();
    QCoreApplication::processEvents();
    sinceYield_.start();
    yieldAfter_ = kYieldMilliseconds;
}

void FormEvents::OnLoadFinished() {
    if (form_.isEnding()) return;
    // The bar is hidden now: moved first, it would repaint the window at once, only for the
    // window to change again.
    pendingProgress_.reset();
    form_.FinishLoad();
}

void FormEvents::OnMessageListed() {
    if (form_.isEnding()) return;
    form_.ShowDigipeaterLists();
}

void FormEvents::BeginLiveFrame() {
    liveFollowsNewest_ = form_.ShowsNewestRecord();
    liveRecordsBefore_ = form_.session().Store.RecordCount();
}

void FormEvents::OnLiveFrameDecoded() {
    if (form_.isEnding()) return;
    Flush();
    const int records = form_.session().Store.RecordCount();
    const bool added = !liveRecordsBefore_ || records > *liveRecordsBefore_;
    const bool follow = liveRecordsBefore_ && liveFollowsNewest_;
    liveRecordsBefore_.reset();
    form_.ShowLiveFrame(follow, added);
}

}  // namespace kx
