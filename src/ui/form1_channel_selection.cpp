// Selecting a channel: caption, highlight, counter, record view and chart. With Shift or the
// right mouse button newly pressed, a channel of a chart group is charted with its group.

#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <algorithm>

#include "ui/form1.h"
#include "ui/key_state.h"
#include "ui/option_button.h"
#include "ui/window_look.h"

namespace kx {
namespace {

const std::vector<std::vector<int>> kChartGroupTable = {
    {8, 16, 27}, {9, 10, 11}, {28, 29, 30}, {kMagnXChannel, kMagnYChannel, kMagnZChannel},
    {34, 36},    {35, 37},
};

// Down now and pressed since the previous query, both bits.
constexpr std::int16_t kNewlyPressed = -32767;

void SetBackColour(QLineEdit& box, const QColor& colour) {
    // Setting a palette repaints the box: only the two boxes whose colour changes pay for it.
    if (box.palette().color(QPalette::Base) == colour) return;
    QPalette palette = box.palette();
    palette.setColor(QPalette::Base, colour);
    box.setPalette(palette);
}

// The charted channel's option button stands out in the highlight colour, which stays in
// view when its value box shows an alarm colour.
void SetHighlight(QRadioButton& button, bool highlighted) {
    if (button.autoFillBackground() == highlighted) return;
    QPalette palette = button.palette();
    palette.setColor(button.backgroundRole(), kSelectedValueColour);
    button.setPalette(palette);
    button.setAutoFillBackground(highlighted);
}

// The group of `channel` in series order (two or three channels), or empty when the channel
// belongs to no group.
std::vector<int> ChartGroup(int channel) {
    for (const std::vector<int>& group : kChartGroupTable) {
        if (std::find(group.begin(), group.end(), channel) != group.end()) return group;
    }
    return {};
}

}  // namespace

void Form1::SelectChannel(int channel, Charting charting) {
    if (channel < 0 || channel >= kChannelCount) return;
    const auto index = static_cast<std::size_t>(channel);
    selectedChannel_ = channel;

    const QString caption = channelButtons_[index]->text();
    const QString unit = unitLabels_[index]->text();
    chartFrame_->setTitle(unit.isEmpty() ? caption : caption + " (" + unit + ")");

    for (std::size_t k = 0; k < valueBoxes_.size(); ++k) {
        if (k == index) {
            SetBackColour(*valueBoxes_[k], kSelectedValueColour);
            channelButtons_[k]->setChecked(true);  // also when the program charts it
            SetHighlight(*channelButtons_[k], true);
        } else {
            SetBackColour(*valueBoxes_[k], kPlainValueColour);
            channelButtons_[k]->setChecked(false);
            SetHighlight(*channelButtons_[k], false);
        }
    }

    if (channel >= 1) SetScrollMaximum(session_.Store.RecordCount());
    OnRecordScrolled();  // writes the counter and shows the record under the scroll bar

    // Both keys are always queried: each query clears that key's "pressed" report.
    const std::int16_t shift = keyState_->Query(KeyStateFilter::Key::Shift);
    const std::int16_t rightButton = keyState_->Query(KeyStateFilter::Key::RightButton);
    const std::vector<int> group = shift == kNewlyPressed || rightButton == kNewlyPressed
                                       ? ChartGroup(channel)
                                       : std::vector<int>();
    if (charting == Charting::Skipped) return;
    // A channel of no group is charted alone, so the chart always matches the caption.
    if (group.empty()) {
        DrawChannelChart(channel);
    } else {
        DrawGroupChart(group);
    }
}

void Form1::OnBarsBoxClicked() {
    DrawChannelChart(selectedChannel_);
}

}  // namespace kx
