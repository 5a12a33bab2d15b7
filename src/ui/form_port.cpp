#include "ui/form_port.h"

#include <QApplication>
#include <QFile>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QProgressBar>
#include <QTextCursor>
#include <QTimer>

#include "ui/form1.h"

namespace kx {

FormPort::FormPort(Form1& form) : form_(form), refreshTimer_(new QTimer(&form)) {
    refreshTimer_->setSingleShot(true);
    refreshTimer_->setInterval(kRefreshMilliseconds);
    QObject::connect(refreshTimer_, &QTimer::timeout, &form, [this] { Flush(); });
}

void FormPort::ScheduleFlush() {
    if (!refreshTimer_->isActive()) refreshTimer_->start();
}

void FormPort::Flush() {
    refreshTimer_->stop();
    if (form_.isEnding()) return;
    if (!pendingLog_.empty()) {
        // Insert at the end only: rewriting the whole text would cost time that grows with
        // the square of the log.
        QTextCursor end(form_.Text5->document());
        end.movePosition(QTextCursor::End);
        end.insertText(
            QString::fromLatin1(pendingLog_.data(), static_cast<qsizetype>(pendingLog_.size()))
                .replace(QStringLiteral("\r\n"), QStringLiteral("\n")));
        pendingLog_.clear();
    }
    form_.SyncScrollControl();
}

void FormPort::OnSessionLogAppended(std::string_view text) {
    pendingLog_ += text;  // turned into widget text once per refresh
    ScheduleFlush();
}

void FormPort::OnSessionLogCleared() {
    pendingLog_.clear();
    if (form_.isEnding()) return;
    form_.Text5->clear();
}

void FormPort::SetScrollMaximum(int maximum) {
    if (form_.isEnding()) return;
    form_.SetScrollMaximum(maximum, Form1::ControlUpdate::Deferred);
    ScheduleFlush();
}

void FormPort::SetProgressVisible(bool visible) {
    if (form_.isEnding()) return;
    form_.ProgressBar1->setVisible(visible);
}

void FormPort::SetProgressMaximum(int maximum) {
    if (form_.isEnding()) return;
    form_.ProgressBar1->setMaximum(maximum);
}

void FormPort::SetProgressValue(int value) {
    // The bar repaints itself at once on every visible change: it is moved only when the
    // window gets to show it, at the next yield.
    pendingProgress_ = value;
}

void FormPort::ShowPendingProgress() {
    if (!pendingProgress_) return;
    form_.ProgressBar1->setValue(*pendingProgress_);
    pendingProgress_.reset();
}

void FormPort::SetBusyPointer(bool busy) {
    if (busy == busy_) return;
    busy_ = busy;
    if (busy) {
        QApplication::setOverrideCursor(Qt::WaitCursor);
    } else {
        QApplication::restoreOverrideCursor();
    }
}

void FormPort::SetRecordCounterText(const std::string& text) {
    if (form_.isEnding()) return;
    form_.Text2->setText(QString::fromStdString(text));
}

void FormPort::SetStatusText(const std::string& text) {
    if (form_.isEnding()) return;
    // Status texts name paths, which are in the file system's encoding. A full store reports
    // every further frame of a file: the same text is not set again.
    const QString shown = QFile::decodeName(QByteArray::fromStdString(text));
    if (form_.Text4->text() != shown) form_.Text4->setText(shown);
}

void FormPort::YieldToEvents() {
    if (form_.isEnding()) return;
    if (sinceYield_.isValid() && sinceYield_.elapsed() < kYieldMilliseconds) return;
    ShowPendingProgress();
    QCoreApplication::processEvents();
    sinceYield_.start();
}

void FormPort::FinishLoad() {
    if (form_.isEnding()) return;
    ShowPendingProgress();
    form_.FinishLoad();
}

void FormPort::OnDigipeaterMessageAdded() {
    if (form_.isEnding()) return;
    form_.ShowDigipeaterLists();
}

void FormPort::BeginLiveFrame() {
    liveFollowsNewest_ = form_.ShowsNewestRecord();
    liveRecordsBefore_ = form_.session().Store.RecordCount;
}

void FormPort::OnLiveFrameDecoded() {
    if (form_.isEnding()) return;
    Flush();
    const int records = form_.session().Store.RecordCount;
    const bool added = !liveRecordsBefore_ || records > *liveRecordsBefore_;
    const bool follow = liveRecordsBefore_ && liveFollowsNewest_;
    liveRecordsBefore_.reset();
    form_.ShowLiveFrame(follow, added);
}

}  // namespace kx
