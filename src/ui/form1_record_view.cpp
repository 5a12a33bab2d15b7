// The record view: one record of the store in the 52 value boxes and the timestamp lines, and
// the record scroll bar that picks it.

#include <QLabel>
#include <QLineEdit>
#include <QScrollBar>
#include <QSignalBlocker>
#include <algorithm>

#include "decode/value_text.h"
#include "ui/alarm_panel.h"
#include "ui/channel_chart.h"
#include "ui/derived_panel.h"
#include "ui/form1.h"
#include "ui/map_view.h"
#include "ui/pass_list.h"
#include "ui/window_look.h"

namespace kx {
namespace {

// Colours of the transponder state words "OFF", "ON", "UNDEF", darkened where the box's
// background needs it (an alarm colour).
const QColor kStateWordColours[] = {QColor(255, 0, 0), QColor(0, 100, 0), QColor(0, 0, 0)};

void SetTextColour(QLineEdit& box, const QColor& colour) {
    QPalette palette = box.palette();
    palette.setColor(QPalette::Text, colour);
    box.setPalette(palette);
}

// The level's colour for a value out of its limits. A box back within its limits gets the
// colour of a selected or a plain box; any other box keeps the colour the selection gave it.
void SetLevelColour(QLineEdit& box, AlarmLevel level, bool selected) {
    const QColor shown = box.palette().color(QPalette::Base);
    if (level == AlarmLevel::Normal && shown != kWarningColour && shown != kCriticalColour) return;
    const QColor colour = level == AlarmLevel::Critical  ? kCriticalColour
                          : level == AlarmLevel::Warning ? kWarningColour
                          : selected                     ? kSelectedValueColour
                                                         : kPlainValueColour;
    if (shown == colour) return;
    QPalette palette = box.palette();
    palette.setColor(QPalette::Base, colour);
    box.setPalette(palette);
}

}  // namespace

void Form1::ShowRecord(int n) {
    if (!session_.Store.HasSlot(n)) return;
    const TelemetryRecord& record = session_.Store.At(n);
    mapView_->MarkRecord(n);
    chart_->MarkRecord(n);
    for (int i = 0; i < kChannelCount; ++i) {
        const double value = record.ChannelValues[static_cast<std::size_t>(i)];
        const std::optional<std::string> text = ShownValueText(i, value);
        if (!text) continue;  // a state value outside 0 to 2 leaves the box as it was
        QLineEdit& box = *valueBoxes_[static_cast<std::size_t>(i)];
        SetLevelColour(box, alarms_->LevelOf(i, value).level, i == selectedChannel_);
        if (i == kTransponderChannel) {
            SetTextColour(box, ReadableOn(kStateWordColours[static_cast<int>(value)],
                                          box.palette().color(QPalette::Base)));
        }
        const QString shown =
            QString::fromLatin1(text->data(), static_cast<qsizetype>(text->size()));
        // Only boxes whose text changes are repainted. The boxes are as wide as the widest
        // value of their channel; the tool tip repeats the value for copying by eye.
        if (box.text() != shown) {
            box.setText(shown);
            box.setCursorPosition(0);
            box.setToolTip(shown);
        }
    }
    derived_->ShowRecord(record, [this](int channel, double value) {
        return alarms_->LevelOf(channel, value).level;
    });
    onBoardTime_->setText(QStringLiteral("OBC Timestamp: ") +
                          QString::fromLatin1(record.ObcTimestamp.data(),
                                              static_cast<qsizetype>(record.ObcTimestamp.size())));
    receptionTime_->setText(QStringLiteral("RX Timestamp: ") +
                            QString::fromLatin1(record.RxTimestamp.data(),
                                                static_cast<qsizetype>(record.RxTimestamp.size())));
}

void Form1::ClearRecordView() {
    for (QLineEdit* box : valueBoxes_) {
        SetLevelColour(*box, AlarmLevel::Normal, box == valueBoxes_[selectedChannel_]);
        box->clear();
        box->setToolTip(QString());
    }
    onBoardTime_->clear();
    receptionTime_->clear();
    mapView_->MarkRecord(0);
    chart_->MarkRecord(0);
}

int Form1::RecordOnScreen() const {
    const int value = recordScrollBar_->value();
    return scrollMaximum_ > 0 && value <= session_.Store.RecordCount() ? value : 0;
}

void Form1::ShowRecordOnScreen() {
    if (const int n = RecordOnScreen(); n > 0) {
        ShowRecord(n);
    } else {
        ClearRecordView();
    }
}

void Form1::OnRecordScrolled() {
    // A full store takes no more records: live frames then only go to the day's log.
    const QString full = session_.Store.IsFull() ? QStringLiteral(" (full)") : QString();
    const QString none =
        LoadRunning() ? QStringLiteral("loading\u2026") : QStringLiteral("no records");
    recordCounter_->setText(scrollMaximum_ > 0 ? QStringLiteral("#%1 / %2%3")
                                                     .arg(recordScrollBar_->value())
                                                     .arg(scrollMaximum_)
                                                     .arg(full)
                                               : none);
    if (scrollMaximum_ > 0) ShowRecord(recordScrollBar_->value());
}

bool Form1::ShowsNewestRecord() const {
    const int count = session_.Store.RecordCount();
    return count == 0 || recordScrollBar_->value() >= count;
}

void Form1::ShowLiveFrame(bool followNewest, bool recordAdded) {
    if (!recordAdded) {
        OnRecordScrolled();
        return;
    }
    const int newest = session_.Store.RecordCount();
    alarms_->AddRecord(session_.Store, newest);
    passList_->ShowNewRecords(session_.Store);
    if (followNewest) {
        SetScrollMaximum(newest);
        // SelectChannel below writes the counter and shows the record once.
        const QSignalBlocker quiet(recordScrollBar_);
        MoveToRecord(newest);
    }
    appendLiveRecords_ = true;  // the chart adds the new record to those it holds
    SelectChannel(selectedChannel_);
    appendLiveRecords_ = false;
}

void Form1::MoveToRecord(int n) {
    recordScrollBar_->setValue(n);  // the bar keeps its value within its range
}

void Form1::SetScrollMaximum(int maximum, ControlUpdate update) {
    scrollMaximum_ = maximum;
    // A maximum below the bar's value pulls the bar back at once, as the control itself would;
    // only a growing range may wait for the next refresh.
    if (update == ControlUpdate::Now || maximum < recordScrollBar_->value()) SyncScrollControl();
}

void Form1::SyncScrollControl() {
    // The control keeps its minimum of 1; with no records it stays at 1 and the counter and
    // the record view go by the logical maximum.
    recordScrollBar_->setMaximum(std::max(scrollMaximum_, 1));
}

}  // namespace kx
